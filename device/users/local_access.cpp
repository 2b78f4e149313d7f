// The local-access (porvik) switches in nvram, the origin that local pages may come from, and the
// restart of the remote-access daemon.

#include "device/users/local_access.h"

#include "core/Log.h"
#include "core/nvram_helpers.h"
#include "device/constants.h"
#include "device/tools/run_tool.h"

namespace HVS {
namespace {

const std::string allow_origin_key(words::allow_origin_key);

}  // namespace

bool use_porvik() {
    std::string value;
    nvram_get_value("quorvane_use_porvik", value);
    return value == "1";
}

std::optional<std::string> allowed_origin(std::string_view fetch_url) {
    const auto scheme_end = fetch_url.find("://");
    if (scheme_end == std::string_view::npos) return std::nullopt;
    const auto host_start = scheme_end + 3;
    const auto host_end = fetch_url.find('/', host_start);
    if (host_end == std::string_view::npos) return std::nullopt;
    return "http://" + std::string(fetch_url.substr(host_start, host_end - host_start));
}

bool set_porvik_allow_origin() {
    std::string fetch_url;
    nvram_get_value("quorvane_fetch_url", fetch_url);
    const auto origin = allowed_origin(fetch_url);
    if (!origin) {
        LOG(error) << "Invalid quorvane_fetch_url! Cannot parse it.";
        return true;
    }
    if (nvram_set_value(allow_origin_key, *origin) == 0) return true;
    LOG(error) << "Cannot store the allowed origin";
    return false;
}

std::string get_porvik_allowed_origin() {
    std::string origin;
    nvram_get_value(allow_origin_key, origin);
    return origin;
}

void restart_remote() {
    if (exec_ext_app("pidof remote", true).size() < 2) {
        LOG(debug) << "Remote is not running, so we won't restart it";
        return;
    }
    std::string folder;
    if (!nvram_get_value("remote_path", folder)) {
        LOG(error) << "Could not find \"remote_path\" variable in nvram. Could not restart remote.";
        return;
    }
    // The daemon's own folder, from the router's configuration; a failing script is not ours.
    run_shell(folder + "/run_remote");
}

}  // namespace HVS
