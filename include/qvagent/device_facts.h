#pragma once
// What the host asks of the device on behalf of the local network, and the agent's own server.
// Every call reads the device afresh, may run on any thread and reports no failure: a fact that
// cannot be read stands empty in the documents.

#include <qvagent/export.h>

#include <string>

namespace HVS {

/// The discovery answer: one line of JSON naming the device, its model, serial number and LAN
/// interface with its addresses.
QVAGENT_API std::string get_discovery_responce();

/// The UPnP device description (XML).
QVAGENT_API std::string nas_service_info();

/// Runs the agent's server start script when it exists and waits for it; logs when it does not.
/// Throws a file-system error when the script's state cannot be learned.
QVAGENT_API void start_nas_service();

/// "version " and the agent's build number.
QVAGENT_API std::string get_build_version();

}  // namespace HVS
