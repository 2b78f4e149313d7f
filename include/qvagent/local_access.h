#pragma once
// Local access to the agent: the web origin that its local front end allows.

#include <qvagent/export.h>

#include <string>

namespace HVS {

/// The allowed origin ("http://" and a host) as last stored; "" when none is. Any thread.
QVAGENT_API std::string get_porvik_allowed_origin();

}  // namespace HVS
