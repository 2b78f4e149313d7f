#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "device/shares/permissions.h"
#include "device/shares/share_changes.h"
#include "tests/support/own_program.h"
#include "tests/support/scratch_router.h"

namespace {

// Runs in a process of its own, every record on the console, which goes to a file: refuses what
// it must and exits 0 only when each refusal left its error record.
bool each_refusal_left_its_record() {
    ScratchRouter router;
    router.set_nvram("qvagent_log_level", "error");
    router.set_nvram("qvagent_log_to_console", "1");
    const std::string file = router.path("console.txt");
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) return false;

    HVS::shares::share request;
    request.properties = {{"Volume_Id", "usb0"}, {"Share_Name", "films"}};
    request.protocols.emplace_back().name = "nfs";
    HVS::shares::add_share(request);
    request.properties["Share_Name"] = ".";
    HVS::shares::add_share(request);
    const std::string music = router.volume(0) + "/music";
    boost::filesystem::create_symlink(router.path("router"), music + "/state");
    HVS::shares::has_read_permission("", music + "/state/users");
    HVS::shares::has_write_permission("alice", music + std::string(1, '\0') + "/x");

    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string records = text.str();
    const std::string expected[] = {
        "A share request names a protocol other than cifs, http and afp; it is left out",
        "share_add: the share name is not the name of a folder of its own",
        "HVS::shares::has_read_permission - path leads out of the shares: " + music +
            "/state/users",
        "HVS::shares::has_write_permission - refusing a path that holds a NUL byte",
    };
    bool all = true;
    for (const auto& record : expected) all = all && records.find(record) != std::string::npos;
    return all;
}

// The router goes before the process ends, since the child of a death test runs no destructor
// of what outlives the call.
[[noreturn]] void refuse_and_check_records() { std::_Exit(each_refusal_left_its_record() ? 0 : 1); }

TEST(ShareChangeRecords, EachRefusalLeavesAnErrorRecord) {
    SKIP_DEATH_TEST_UNDER_EMULATOR();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(refuse_and_check_records(), testing::ExitedWithCode(0), "");
}

}  // namespace
