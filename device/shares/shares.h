#pragma once
// The router's shares as the share tool lists them, with the access lists of their file-sharing
// protocol.
//
// Every function may run on several threads at once and takes no lock. Nothing is cached: each
// listing runs the share tool afresh and reads the volumes and the users at most once.

#include <list>
#include <string>

#include "device/records.h"

namespace HVS::shares {

/// The shares in the tool's order. Never fails: when the tool cannot be run or prints no share
/// line, the list is empty. A share on no known volume is listed with empty `path` and
/// `volume_id`, after an error record.
std::list<share> list_shares();

/// The shares as `list_shares` gives them, for deciding which share holds a path when no user is
/// named: neither the volumes' sizes nor the shares' users count then, so "df" and the user tool
/// are not run; every volume size is 0 and no share names its users.
std::list<share> list_share_places();

/// A copy of the first listed share named exactly `name` (letter case counts), else a share with
/// every field empty. Costs a full listing.
share get_share(const std::string& name);

}  // namespace HVS::shares
