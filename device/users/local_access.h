#pragma once
// The local-access (porvik) switches kept in nvram, and the restart of the remote-access daemon
// after a change of its users.
//
// Everything lives in nvram and is read at every call; any thread, no lock; failures are logged
// (a store that fails is answered, too), nothing throws.

#include <qvagent/local_access.h>

#include <optional>
#include <string>
#include <string_view>

namespace HVS {

/// True exactly when nvram "quorvane_use_porvik" holds "1".
bool use_porvik();

/// Stores "http://" and the host part of nvram "quorvane_fetch_url" as the allowed origin; a
/// URL that cannot be parsed is logged and leaves the stored origin as it was. False, with an
/// error record, only when the origin could not be stored.
bool set_porvik_allow_origin();

/// Runs the remote-access daemon's start script (in the folder that nvram "remote_path" names)
/// and waits for it, but only while the daemon runs.
void restart_remote();

/// "http://" and the text between the first "://" and the next "/" of `fetch_url`, whatever its
/// scheme; nothing when either is missing. Pure.
std::optional<std::string> allowed_origin(std::string_view fetch_url);

}  // namespace HVS
