// The daemon logs the user tool's listing at debug severity on every authenticated request. Lines
// that hold a carriage return, a form feed, a vertical tab or a NUL, where a user line may begin
// in the middle of a line, must not bring any password hash of the listing into the log.

#include <gtest/gtest.h>

#include <string>

#include "host_process.h"
#include "remote_requests.h"
#include "tests/support/loopback_cloud.h"
#include "tests/support/scratch_router.h"

namespace {

class UserListingRecord : public ScratchRouterTest {
  protected:
    UserListingRecord() {
        router.set_nvram("qvagent_log_to_console", "1");
        router.set_nvram("qvagent_log_level", "debug");
    }
    LoopbackCloud cloud;
};

TEST_F(UserListingRecord, ShowsNoHashWhateverTheLinesHold) {
    // Each hash is 32 hexadecimal digits, as the user tool keeps them, and stands in no name or
    // address. printf turns the escapes into the bytes themselves.
    const struct {
        const char* what;
        const char* line;
        const char* hash;
    } rows[] = {
        {"a carriage return after a NUL", R"(\000%s\rg g@x.org %s\n)",
         "0AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA1"},
        {"a form feed after a NUL", R"(\000%s\fg g@x.org %s\n)",
         "0BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB2"},
        {"a form feed after a non-user start", R"(*%s\fcarol c@x.org %s\n)",
         "0CCCCCCCCCCCCCCCCCCCCCCCCCCCCCC3"},
        {"a vertical tab between the columns", R"(dave\vd@x.org\v%s\v%s\n)",
         "0DDDDDDDDDDDDDDDDDDDDDDDDDDDDDD4"},
        {"a NUL inside the hash", R"(erin e@x.org %s\000%s\n)", "0EEEEEEEEEEEEEEEEEEEEEEEEEEEEEE5"},
        {"a carriage return ending the line", R"(fred f@x.org %s\r%s\n)",
         "0FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF6"},
    };
    std::string script = R"(printf 'alice\talice@example.com\t8846F7EAEE8FB117AD06BDD830B7586C\n')";
    for (const auto& row : rows) {
        script += std::string("\nprintf '") + row.line + "' " + row.hash + " " + row.hash;
    }
    router.replace_tool("nasctl_users", script);

    const HostRun run = run_host(
        {"serve"}, system_facts_request("g1", "alice:password", cloud.url("/reply")) + "\n");
    ASSERT_EQ(exit_code(run.status), 0) << run.err;
    ASSERT_NE(run.err.find("users command output: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("alice\talice@example.com"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("8846F7EAEE8FB117AD06BDD830B7586C"), std::string::npos) << run.err;
    for (const auto& row : rows) {
        EXPECT_EQ(run.err.find(row.hash), std::string::npos) << row.what << "\n" << run.err;
    }
}

}  // namespace
