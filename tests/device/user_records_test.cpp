#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "build_settings.h"
#include "device/users/users.h"
#include "tests/support/own_program.h"
#include "tests/support/scratch_router.h"

namespace {

// Runs in a process of its own: changes and lists users with every record on the console, which
// goes to a file, and exits 0 only when the records are there and none shows a secret.
bool user_work_leaves_clean_records() {
    ScratchRouter router;
    router.set_nvram("qvagent_log_level", "debug");
    router.set_nvram("qvagent_log_to_console", "1");
    const std::string file = router.path("console.txt");
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) return false;

    HVS::users::add_user("carol", "first-secret", "c@x.org");
    HVS::users::update_user("carol", "second-secret", "c@x.org");
    HVS::users::add_user_using_nthashed_password("dave", "0123456789ABCDEF0123456789ABCDEF", "");
    HVS::users::add_user_by_email("guest@x.org");
    HVS::users::list_users();
    HVS::users::list_invited_by_email_users();

    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string records = text.str();
    const std::string secrets[] = {
        "first-secret",
        HVS::users::make_md4_password("first-secret"),
        HVS::users::make_md4_password("second-secret"),
        "0123456789ABCDEF0123456789ABCDEF",
        qvagent::build::invitation_password,
        "8846F7EAEE8FB117AD06BDD830B7586C",  // alice's hash, laid out with the router
    };
    bool clean = records.find("users command output: ") != std::string::npos &&
                 records.find("update user command ") != std::string::npos;
    for (const auto& secret : secrets) clean = clean && records.find(secret) == std::string::npos;
    return clean;
}

// The router goes before the process ends, since the child of a death test runs no destructor
// of what outlives the call.
[[noreturn]] void log_user_work_and_check() {
    std::_Exit(user_work_leaves_clean_records() ? 0 : 1);
}

TEST(UserRecords, ShowNoPasswordHashOrInvitationPassword) {
    SKIP_DEATH_TEST_UNDER_EMULATOR();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(log_user_work_and_check(), testing::ExitedWithCode(0), "");
}

}  // namespace
