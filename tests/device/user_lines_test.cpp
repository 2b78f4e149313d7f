#include "device/users/user_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct listed {
    std::string id, name, email, hash;
};

std::vector<listed> users_of(const std::string& output, const std::string& owner) {
    std::vector<listed> result;
    for (const auto& user : HVS::users::parse_user_lines(output, owner)) {
        result.push_back({user.id, user.name, user.email, user.password_hash});
    }
    return result;
}

bool operator==(const listed& a, const listed& b) {
    return a.id == b.id && a.name == b.name && a.email == b.email && a.hash == b.hash;
}

void PrintTo(const listed& user, std::ostream* out) {
    *out << "{" << user.id << " " << user.name << " " << user.email << " " << user.hash << "}";
}

struct listing_case {
    const char* what;
    std::string output;
    std::string owner;
    std::vector<listed> users;
};

class UserListing : public testing::TestWithParam<listing_case> {};

TEST_P(UserListing, ReadsEachLineOnItsOwn) {
    EXPECT_EQ(users_of(GetParam().output, GetParam().owner), GetParam().users);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, UserListing,
    testing::Values(listing_case{"owner takes 1 wherever it stands",
                                 "bob bob@x.org H1\nowner o@x.org H2\ncarol c@x.org H3\n",
                                 "owner",
                                 {{"101", "bob", "bob@x.org", "H1"},
                                  {"1", "owner", "o@x.org", "H2"},
                                  {"102", "carol", "c@x.org", "H3"}}},
                    listing_case{"no owner set",
                                 "bob bob@x.org H1\nowner o@x.org H2\ncarol c@x.org H3\n",
                                 "",
                                 {{"101", "bob", "bob@x.org", "H1"},
                                  {"102", "owner", "o@x.org", "H2"},
                                  {"103", "carol", "c@x.org", "H3"}}},
                    listing_case{"owner twice, and in other letter case",
                                 "ann a@x H1\nann a@x H2\nAnn a@x H3\n",
                                 "ann",
                                 {{"1", "ann", "a@x", "H1"},
                                  {"1", "ann", "a@x", "H2"},
                                  {"101", "Ann", "a@x", "H3"}}},
                    listing_case{"a user without an address keeps the next user",
                                 "bob  H1\ncarol c@x.org H3\n",
                                 "",
                                 {{"101", "bob", "", "H1"}, {"102", "carol", "c@x.org", "H3"}}},
                    listing_case{"plus and minus in an address",
                                 "dave d+shares@my-host.org H4\nerin e-mail@x.org H5\n",
                                 "",
                                 {{"101", "dave", "d+shares@my-host.org", "H4"},
                                  {"102", "erin", "e-mail@x.org", "H5"}}},
                    listing_case{"invitations and other lines are no users",
                                 "Users:\n*email_invite* i@x.org 0\nbob b@x H1\n",
                                 "",
                                 {{"101", "bob", "b@x", "H1"}}},
                    listing_case{"empty output", "", "", {}}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (auto& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(InvitationListing, GivesEveryInvitedAddressWithAnEmptyId) {
    const auto invitations = HVS::users::parse_invitation_lines(
        "bob b@x H1\n*email_invite* i@x.org 0\n*email_invite* first-last+tag@x.org 0\n");
    ASSERT_EQ(invitations.size(), 2u);
    EXPECT_EQ(invitations[0].name, "*email_invite*");
    EXPECT_EQ(invitations[0].email, "i@x.org");
    EXPECT_EQ(invitations[1].email, "first-last+tag@x.org");
    EXPECT_EQ(invitations[1].id, "");
}

TEST(UserListingRecord, ShowsNoHashOfAnyLine) {
    const std::string output =
        "  SECRET0 indented\n"
        "bob b@x.org SECRET1 SECRET2\n"
        "*email_invite* i@x.org SECRET3\n"
        "carol SECRET4\n"
        // A user line may begin after a carriage return or a form feed within a line.
        "*SECRET5\rdave d@x.org SECRET6\n"
        "\0SECRET7\fg g@x SECRET8\n"s;
    const std::string shown = HVS::users::loggable_user_output(output);
    EXPECT_EQ(shown, "bob b@x.org \n*email_invite* i@x.org \ndave d@x.org \ng g@x \n");
}

}  // namespace
