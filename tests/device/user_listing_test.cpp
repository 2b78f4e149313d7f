#include <gtest/gtest.h>

#include <string>

#include "core/nvram_helpers.h"
#include "device/users/users.h"
#include "tests/device/recording_tools.h"

namespace {

class UserListingTool : public testing::Test {
  protected:
    void SetUp() override {
        tools.tool("nasctl_users",
                   "olga o@x.org H1\n"
                   "alice alice@x.org H2\n"
                   "*email_invite* guest@x.org abc\n");
        nvram_set_value("quorvane_registration_owner", "olga");
    }
    RecordingTools tools;
};

TEST_F(UserListingTool, ListsUsersWithOwnerFirstIdAndRunsTheToolOnce) {
    const auto users = HVS::users::list_users();
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].id, "1");
    EXPECT_EQ(users[1].id, "101");
    EXPECT_EQ(users[1].email, "alice@x.org");
    EXPECT_EQ(tools.runs_of("nasctl_users"),
              (std::vector<std::vector<std::string>>{{"nasctl_users", "-list"}}));
}

TEST_F(UserListingTool, ListsInvitationsApart) {
    const auto invited = HVS::users::list_invited_by_email_users();
    ASSERT_EQ(invited.size(), 1u);
    EXPECT_EQ(invited[0].email, "guest@x.org");
    EXPECT_EQ(invited[0].id, "");
}

TEST_F(UserListingTool, RegisteredIgnoresLetterCaseButNothingElse) {
    const struct {
        std::string name;
        bool registered;
    } cases[] = {{"alice", true}, {"ALICE", true},        {"alice ", false},        {"", false},
                 {"alic", false}, {"guest@x.org", false}, {"*email_invite*", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(HVS::users::is_user_registered(c.name), c.registered) << "[" << c.name << "]";
    }
}

TEST(UserListingWithoutTool, IsEmptyAndRegistersNobody) {
    RecordingTools tools;
    tools.tool("nasctl_users", "", 127);
    EXPECT_TRUE(HVS::users::list_users().empty());
    EXPECT_FALSE(HVS::users::is_user_registered("alice"));
}

TEST(CaseInsensitiveCompare, FoldsOnlyAsciiLetters) {
    EXPECT_TRUE(HVS::users::incansitive_compare("Alice_1", "aLICE_1"));
    EXPECT_FALSE(HVS::users::incansitive_compare("alice", "alic"));
    EXPECT_FALSE(HVS::users::incansitive_compare("\xc9", "\xe9"));
    EXPECT_TRUE(HVS::users::compare_predicate('Z', 'z'));
    EXPECT_FALSE(HVS::users::compare_predicate('[', '{'));
}

}  // namespace
