#include "scratch_device.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "program_run.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

const std::string router_tools = std::string(QVAGENT_SOURCE_DIR) + "/platform/router/bin";

// Tools of the machine that the agent may also start, besides the stand-in router's own.
const char* const machine_tools[] = {"df", "curl", "kill"};

// The shares of the layout: name and volume folder.
struct layout_share {
    const char* name;
    const char* volume;
};
const layout_share layout_shares[] = {{"music", "sda1"}, {"photos", "sda1"}, {"public", "sdb1"}};
constexpr int layout_share_count = 3;

std::string make_root(const std::string& memory_folder) {
    std::string pattern = memory_folder + "/qvagent_bench_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder in " + memory_folder);
    }
    return pattern;
}

std::string found_on(const std::string& path_list, const std::string& name) {
    std::istringstream folders(path_list);
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// Single quotes for the shell around a text that holds none.
std::string quoted(const std::string& text) {
    if (text.find('\'') != std::string::npos) throw std::runtime_error("quote in " + text);
    return "'" + text + "'";
}

void write_script(const std::string& path, const std::string& text) {
    std::ofstream script(path);
    script << text;
    script.close();
    if (!script || ::chmod(path.c_str(), 0755) != 0)
        throw std::runtime_error("cannot write " + path);
}

void run_checked(const std::vector<std::string>& argv) {
    if (!succeeded(run_program(argv))) throw std::runtime_error(argv[0] + " failed");
}

}  // namespace

ScratchDevice::ScratchDevice(const std::string& memory_folder)
    : root_(make_root(memory_folder)),
      old_path_(std::getenv("PATH") ? std::getenv("PATH") : "/bin:/usr/bin") {
    ::setenv("QVAGENT_ROOT", root_.c_str(), 1);
    ::setenv("PATH", tool_path(false).c_str(), 1);
    try {
        run_checked(
            {std::string(QVAGENT_SOURCE_DIR) + "/platform/router/make-scratch-router", root_});
        wrap_tools();
    } catch (...) {
        tear_down();
        throw;
    }
}

ScratchDevice::~ScratchDevice() { tear_down(); }

void ScratchDevice::tear_down() const {
    ::setenv("PATH", old_path_.c_str(), 1);
    ::unsetenv("QVAGENT_ROOT");
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string ScratchDevice::tool_path(bool counted) const {
    return (counted ? root_ + "/bin:" : "") + router_tools + ":" + QVAGENT_TOOLS_DIR + ":" +
           old_path_;
}

// Each wrapper notes its name and runs the real tool with PATH as it was without the wrappers,
// so that a tool calling another is counted once.
void ScratchDevice::wrap_tools() const {
    const std::string inner_path = tool_path(false);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(router_tools))
        names.push_back(entry.path().filename());
    names.insert(names.end(), std::begin(machine_tools), std::end(machine_tools));
    for (const auto& name : names) {
        const std::string real = found_on(inner_path, name);
        if (real.empty()) continue;
        write_script(root_ + "/bin/" + name,
                     "#!/bin/sh\necho " + quoted(name) + " >>" + quoted(root_ + "/tool_runs") +
                         "\nPATH=" + quoted(inner_path) + " exec " + quoted(real) + " \"$@\"\n");
    }
}

std::string ScratchDevice::share_folder(const std::string& name) const {
    for (const auto& share : layout_shares) {
        if (name == share.name) return root_ + "/mnt/" + share.volume + "/" + name;
    }
    return root_ + "/mnt/sda1/" + name;
}

void ScratchDevice::add_shares_up_to(int count) const {
    for (int number = layout_share_count + 1; number <= count; ++number) {
        const std::string name = "share" + std::to_string(number);
        fs::create_directory(share_folder(name));
        run_checked({router_tools + "/nasctl_shares", "-add_share", "-localPath=C:/" + name + "/",
                     "-shareName=" + name, "-cifs=owner,alice,bob:owner,alice"});
    }
}

std::string ScratchDevice::tool_runs() const {
    std::ifstream log(root_ + "/tool_runs");
    std::ostringstream text;
    text << log.rdbuf();
    return text.str();
}

void ScratchDevice::forget_tool_runs() const {
    std::error_code ignored;
    fs::remove(root_ + "/tool_runs", ignored);
}

counted_tool_runs::counted_tool_runs(const ScratchDevice& device) : device_(device) {
    ::setenv("PATH", device_.tool_path(true).c_str(), 1);
}

counted_tool_runs::~counted_tool_runs() { ::setenv("PATH", device_.tool_path(false).c_str(), 1); }

}  // namespace bench
