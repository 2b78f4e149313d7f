// The authentication door against the stand-in router's user tool. The router's users: owner
// (empty password), alice ("password") and bob ("test").

#include "CmdHandlers/authentication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "device/users/users.h"
#include "tests/support/scratch_router.h"

namespace {

struct AuthCase {
    const char* name;
    std::string auth_info;
    bool accepted;
    std::string user;
    std::string refusal;
};

void PrintTo(const AuthCase& c, std::ostream* out) { *out << c.name; }

class Authentication : public testing::WithParamInterface<AuthCase>, public ScratchRouterTest {};

TEST_P(Authentication, AcceptsOnlyARegisteredUserWithTheRightPassword) {
    const ::Authentication caller = authenticate_caller(GetParam().auth_info);
    EXPECT_EQ(caller.accepted, GetParam().accepted);
    EXPECT_EQ(caller.user, GetParam().user);
    EXPECT_EQ(caller.refusal, GetParam().refusal);
}

const std::string unregistered = "Cannot authentificate user! User is not registered.";

INSTANTIATE_TEST_SUITE_P(
    Callers, Authentication,
    testing::Values(
        AuthCase{"RightPassword", "alice:password", true, "alice", ""},
        AuthCase{"NameInOtherLetterCase", "ALICE:password", true, "ALICE", ""},
        AuthCase{"EmptyPasswordOfAUserWhoHasOne", "owner:", true, "owner", ""},
        AuthCase{"PasswordInOtherLetterCase", "alice:Password", false, "alice", unregistered},
        AuthCase{"AnotherUsersPassword", "alice:test", false, "alice", unregistered},
        AuthCase{"NoPassword", "alice:", false, "alice", unregistered},
        AuthCase{"UnknownUser", "carol:password", false, "carol", unregistered},
        AuthCase{"EmptyName", ":password", false, "", unregistered},
        AuthCase{"NoAuthInfo", "", false, "", "Cannot authentificate user! No auth credentials."},
        AuthCase{"NoColon", "alice", false, "",
                 "Cannot authentificate user! Auth information in wrong format."}),
    [](const auto& info) { return std::string(info.param.name); });

class AuthenticationDoor : public ScratchRouterTest {};

TEST_F(AuthenticationDoor, TakesEverythingAfterTheFirstColonAsThePassword) {
    ASSERT_EQ(HVS::users::add_user("dave", "pa:ss:", "dave@example.com"), 0);
    EXPECT_TRUE(authenticate_caller("dave:pa:ss:").accepted);
    EXPECT_FALSE(authenticate_caller("dave:pa").accepted);
}

TEST_F(AuthenticationDoor, ReadsTheStoredHashInAnyLetterCase) {
    std::string hash = HVS::users::make_md4_password("Secret");
    std::transform(hash.begin(), hash.end(), hash.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    ASSERT_EQ(HVS::users::add_user_using_nthashed_password("erin", hash, "erin@example.com"), 0);
    EXPECT_TRUE(authenticate_caller("erin:Secret").accepted);
    EXPECT_FALSE(authenticate_caller("erin:secret").accepted);
}

TEST_F(AuthenticationDoor, NeverAcceptsAUserWhoseStoredHashIsEmpty) {
    router.replace_tool("nasctl_users", "printf 'frank\\tfrank@example.com\\t\\n'");
    EXPECT_FALSE(authenticate_caller("frank:").accepted);
}

TEST_F(AuthenticationDoor, RunsTheUserToolOnceForNameAndPassword) {
    router.replace_tool("nasctl_users", "echo run >>\"$QVAGENT_ROOT/user_tool_runs\"\nexec \"" +
                                            std::string(QVAGENT_SOURCE_DIR) +
                                            "/platform/router/bin/nasctl_users\" \"$@\"");
    EXPECT_TRUE(authenticate_caller("bob:test").accepted);
    EXPECT_EQ(router.state("../user_tool_runs"), "run\n");
}

}  // namespace
