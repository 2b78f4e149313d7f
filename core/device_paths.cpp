#include "core/device_paths.h"

#include <cstdlib>

namespace {

struct fixed_entry {
    fixed_path which;
    const char* path;
};

const fixed_entry fixed_paths[] = {
    {fixed_path::pid_file, "/var/run/qvagentd.pid"},
    {fixed_path::log_file, "/tmp/unnamed_log"},
    {fixed_path::log_folder, "/tmp/"},
    {fixed_path::token_folder, "/tmp/quorvane_porvik_tokens"},
    {fixed_path::run_server_script, "/opt/qvagent/run_server.sh"},
    {fixed_path::downloader_program, "/opt/qvagent/downloader"},
    {fixed_path::net_class_folder, "/sys/class/net/"},
};

// `path` as on the router, under QVAGENT_ROOT when that is set.
std::string rooted(const std::string& path) {
    const char* root = std::getenv("QVAGENT_ROOT");
    if (root == nullptr || *root == '\0') return path;
    return root + path;
}

}  // namespace

std::string device_path(fixed_path which) {
    for (const auto& entry : fixed_paths) {
        if (entry.which == which) return rooted(entry.path);
    }
    return {};  // unreachable while the table lists every enumerator
}
