#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>
#include <vector>

#include "build_settings.h"
#include "core/nvram_helpers.h"
#include "device/users/users.h"
#include "tests/device/recording_tools.h"

namespace {

using argv = std::vector<std::string>;

// Every character here means something to a shell; none may reach one.
const std::string name = "a;b|c&$(touch${IFS}x)`id`'\"*?~<>";
const std::string mail = "m+e-$HOME;x@y.org";
const std::string hash = "8846F7EAEE8FB117AD06BDD830B7586C";

struct change_case {
    const char* what;
    std::function<int()> change;
    argv expected;
};

class UserChange : public testing::TestWithParam<change_case> {
  protected:
    void SetUp() override {
        tools.tool("nasctl_users", "");
        tools.tool("pidof", "");
    }
    RecordingTools tools;
};

TEST_P(UserChange, HandsTheToolEachValueAsOneArgument) {
    EXPECT_EQ(GetParam().change(), 0);
    EXPECT_EQ(tools.runs_of("nasctl_users"), std::vector<argv>{GetParam().expected});
}

TEST_P(UserChange, GivesTheToolsStatusAlsoWithChildExitIgnored) {
    tools.tool("nasctl_users", "", 1);
    signal(SIGCHLD, SIG_IGN);
    EXPECT_EQ(GetParam().change(), 256);
    signal(SIGCHLD, SIG_DFL);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, UserChange,
    testing::Values(
        change_case{"add",
                    [] { return HVS::users::add_user(name, "password", mail); },
                    {"nasctl_users", "-add", "-id", name, "-email", mail, "-password", hash}},
        change_case{"update",
                    [] { return HVS::users::update_user(name, "password", mail); },
                    {"nasctl_users", "-update", "-id", name, "-email", mail, "-password", hash}},
        change_case{"add_hashed",
                    [] { return HVS::users::add_user_using_nthashed_password(name, "H$1", mail); },
                    {"nasctl_users", "-add", "-id", name, "-email", mail, "-password", "H$1"}},
        change_case{"update_hashed",
                    [] { return HVS::users::update_user_using_nthashed_password(name, "H$1", ""); },
                    {"nasctl_users", "-update", "-id", name, "-email", "", "-password", "H$1"}},
        change_case{"remove",
                    [] { return HVS::users::remove_user(name); },
                    {"nasctl_users", "-delete", "-id", name}},
        change_case{"invite",
                    [] { return HVS::users::add_user_by_email(mail); },
                    {"nasctl_users", "-add", "-id", "*email_invite*", "-email", mail, "-password",
                     qvagent::build::invitation_password}}),
    [](const auto& info) { return std::string(info.param.what); });

struct refusal_case {
    const char* what;
    std::function<int()> change;
};

class UserRefusal : public testing::TestWithParam<refusal_case> {
  protected:
    RecordingTools tools;
};

TEST_P(UserRefusal, FailsWithoutRunningTheTool) {
    tools.tool("nasctl_users", "");
    EXPECT_NE(GetParam().change(), 0);
    EXPECT_TRUE(tools.runs_of("nasctl_users").empty());
}

INSTANTIATE_TEST_SUITE_P(
    ValuesThatShiftColumns, UserRefusal,
    testing::Values(
        refusal_case{"blank_in_name", [] { return HVS::users::add_user("a b", "pw", "a@x"); }},
        refusal_case{"tab_in_name", [] { return HVS::users::update_user("a\tb", "pw", "a@x"); }},
        refusal_case{"line_break_in_name",
                     [] { return HVS::users::add_user("a\nroot", "pw", "a@x"); }},
        refusal_case{"blank_in_hash",
                     [] { return HVS::users::add_user_using_nthashed_password("a", "H 1", ""); }},
        refusal_case{
            "line_break_in_hash",
            [] { return HVS::users::update_user_using_nthashed_password("a", "H\n", ""); }},
        refusal_case{"blank_inside_address",
                     [] { return HVS::users::add_user("a", "pw", "a@x H\nb"); }},
        refusal_case{"blank_inside_address_on_one_line",
                     [] { return HVS::users::update_user("a", "pw", "a@x H"); }},
        refusal_case{"line_break_at_address_end",
                     [] { return HVS::users::add_user("a", "pw", "a@x\n"); }},
        refusal_case{"invitation_with_line_break",
                     [] { return HVS::users::add_user_by_email("i@x\nroot r@x H"); }}),
    [](const auto& info) { return std::string(info.param.what); });

class UserToolFailure : public testing::Test {
  protected:
    RecordingTools tools;
};

TEST_F(UserToolFailure, RemoveStillDropsTheRemoteUserAndRestarts) {
    tools.tool("nasctl_users", "", 1);
    tools.tool("pidof", "");
    nvram_set_value(HVS::users::remote_users_string, "alice,bob");

    EXPECT_EQ(HVS::users::remove_user("alice"), 256);

    EXPECT_EQ(HVS::users::list_remote_users(), argv{"bob"});
    EXPECT_EQ(tools.runs_of("pidof").size(), 1u);
}

TEST_F(UserToolFailure, InvitationDoesNotRestartTheRemoteDaemon) {
    tools.tool("nasctl_users", "", 1);
    tools.tool("pidof", "");

    EXPECT_EQ(HVS::users::add_user_by_email("i@x.org"), 256);

    EXPECT_TRUE(tools.runs_of("pidof").empty());
}

TEST_F(UserToolFailure, AToolThatIsMissingGivesANonZeroStatus) {
    EXPECT_NE(HVS::users::add_user("no_tool_on_path_here", "pw", ""), 0);
}

}  // namespace
