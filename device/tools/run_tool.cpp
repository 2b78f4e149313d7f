// The shell and status forms of running the router's tools, all through `run_child`.

#include "device/tools/run_tool.h"

#include "core/Log.h"

namespace HVS {
namespace {

constexpr const char* shell = "/bin/sh";

}  // namespace

int run_tool(const std::vector<std::string>& argv) {
    return run_child({argv, child_output::inherit, std::nullopt}).status;
}

int run_shell(const std::string& command_line) {
    return run_child({{shell, "-c", command_line}, child_output::inherit, std::nullopt}).status;
}

std::string exec_ext_app(const char* command, bool capture) {
    if (command == nullptr) {
        LOG(error) << "Launch exec_ext_app with NULL";
        return "";
    }
    const child_output output = capture ? child_output::capture : child_output::discard;
    child_result result = run_child({{shell, "-c", command}, output, std::nullopt});
    if (result.status == -1) {
        LOG(error) << "Cannot run " << command;
        return "";
    }
    return std::move(result.output);
}

}  // namespace HVS
