#pragma once
// A listed share's access as one line, for comparing with an expected text written by hand:
// "default/guest/owner: id=name=access ...", or "(none)" for a share without an access list.

#include <string>

#include "device/records.h"

std::string access_of(const HVS::shares::share& listed);
