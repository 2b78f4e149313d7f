#include "core/device_paths.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace {

struct Place {
    fixed_path which;
    const char* path;
};

const Place places[] = {
    {fixed_path::pid_file, "/var/run/qvagentd.pid"},
    {fixed_path::log_file, "/tmp/unnamed_log"},
    {fixed_path::log_folder, "/tmp/"},
    {fixed_path::token_folder, "/tmp/quorvane_porvik_tokens"},
    {fixed_path::run_server_script, "/opt/qvagent/run_server.sh"},
    {fixed_path::downloader_program, "/opt/qvagent/downloader"},
    {fixed_path::net_class_folder, "/sys/class/net/"},
};

TEST(DevicePaths, AllLieUnderTheRootWhenOneIsSet) {
    ScratchRoot root;
    for (const auto& p : places) EXPECT_EQ(device_path(p.which), root.path() + p.path);
}

}  // namespace
