// The start of the agent's own server script, and the build's version text.

#include <boost/filesystem/operations.hpp>

#include "core/Log.h"
#include "core/device_paths.h"
#include "device/tools/run_tool.h"
#include "qvagent/device_facts.h"

namespace HVS {

void start_nas_service() {
    const std::string script = device_path(fixed_path::run_server_script);
    if (!boost::filesystem::exists(script)) {
        LOG(error) << "Cannot locate run_server file";
        return;
    }
    run_shell(script);  // whether the server came up is its own business
}

std::string get_build_version() { return "version 1.1.7"; }

}  // namespace HVS
