#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <optional>
#include <string>

#include "device/users/users.h"
#include "tests/support/scratch_router.h"

namespace {

std::optional<HVS::users::user> listed(const std::string& name) {
    const auto users = HVS::users::list_users();
    const auto found = std::find_if(users.begin(), users.end(), [&](const HVS::users::user& user) {
        return user.name == name;
    });
    if (found == users.end()) return std::nullopt;
    return *found;
}

// The listing reads names of letters, digits and "@._-" only; an address may hold any
// character but a blank, and these mean something to a shell.
const std::string name = "d.e_f-1@h";
const std::string mail = "d+1-$HOME;`id`|&<>'\"*?~\\@x.org";
const std::string shell_name = "d;$(id)|`x`&'\"<>*?~\\";

class UserRoundTrip : public ScratchRouterTest, public testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        if (GetParam()) signal(SIGCHLD, SIG_IGN);
    }
    void TearDown() override { signal(SIGCHLD, SIG_DFL); }
};

TEST_P(UserRoundTrip, AddsListsUpdatesAndRemovesAUser) {
    ASSERT_EQ(HVS::users::add_user(name, "pw", mail), 0);
    auto user = listed(name);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->email, mail);
    EXPECT_EQ(user->password_hash, HVS::users::make_md4_password("pw"));
    EXPECT_EQ(user->id, "103");
    EXPECT_TRUE(HVS::users::is_user_registered("D.E_F-1@H"));
    EXPECT_NE(HVS::users::add_user(name, "pw", mail), 0) << "the tool refuses a second add";

    ASSERT_EQ(HVS::users::update_user_using_nthashed_password(name, "ABC123", "new@x.org"), 0);
    user = listed(name);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->email, "new@x.org");
    EXPECT_EQ(user->password_hash, "ABC123");

    ASSERT_EQ(HVS::users::remove_user(name), 0);
    EXPECT_FALSE(listed(name));
    EXPECT_NE(HVS::users::remove_user(name), 0) << "the tool knows no such user any more";
}

TEST_P(UserRoundTrip, HandsShellCharactersToTheToolUnchanged) {
    ASSERT_EQ(HVS::users::add_user(shell_name, "pw", mail), 0);
    EXPECT_NE(router.state("users").find(shell_name + "\t" + mail + "\t"), std::string::npos);
    ASSERT_EQ(HVS::users::remove_user(shell_name), 0);
    EXPECT_EQ(router.state("users").find(shell_name), std::string::npos);
}

TEST_P(UserRoundTrip, InvitesByAddressAndRemovesTheInvitationByIt) {
    ASSERT_EQ(HVS::users::add_user_by_email("first-last+tag@x.org"), 0);
    ASSERT_EQ(HVS::users::add_user_by_email("second@x.org"), 0);
    const auto invited = HVS::users::list_invited_by_email_users();
    ASSERT_EQ(invited.size(), 2u);
    EXPECT_EQ(invited[0].email, "first-last+tag@x.org");
    EXPECT_FALSE(HVS::users::is_user_registered("*email_invite*"));

    ASSERT_EQ(HVS::users::remove_user("first-last+tag@x.org"), 0);
    const auto left = HVS::users::list_invited_by_email_users();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].email, "second@x.org");
}

TEST_P(UserRoundTrip, KeepsAUserWithoutAnAddressApartFromTheNext) {
    ASSERT_EQ(HVS::users::add_user("zoe", "pw", ""), 0);
    ASSERT_EQ(HVS::users::add_user("zed", "pw", "zed@x.org"), 0);
    const auto zoe = listed("zoe");
    ASSERT_TRUE(zoe);
    EXPECT_EQ(zoe->email, "");
    EXPECT_EQ(zoe->password_hash, HVS::users::make_md4_password("pw"));
    ASSERT_TRUE(listed("zed"));
}

INSTANTIATE_TEST_SUITE_P(ChildExit, UserRoundTrip, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Ignored" : "Default"; });

}  // namespace
