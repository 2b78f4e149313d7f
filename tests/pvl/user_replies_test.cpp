// The replies about people: the sharing users but the owner, last listed first, and the owner.

#include <gtest/gtest.h>

#include <string>

#include "answered_commands.h"
#include "tests/support/scratch_router.h"

namespace {

using pvl_test::answer;
using pvl_test::got;

using UserReplies = ScratchRouterTest;

// Every reply refers back to the id of its request, so both queries carry the same c1, and got()
// is handed only the resource and the body.
const char* const users_query =
    R"(<xs:get id="c1" resource-id="Users" resource-type="Cloud_User_Collection"/>)";
const char* const owner_query =
    R"(<xs:get id="c1" resource-id="CloudOwner" resource-type="CloudOwner"/>)";

// Builds one element of the expected collection. An empty email turns into the self-closing form,
// while the group, home directory and password text are the same for everyone.
std::string user(const std::string& id, const std::string& name, const std::string& email) {
    return "                <User>\n"
           "                    <User_Id>" +
           id + "</User_Id>\n                    <User_Name>" + name +
           "</User_Name>\n"
           "                    <Group_Name>quor-vane</Group_Name>\n"
           "                    <Home_Directory>![CDATA[/]]</Home_Directory>\n" +
           (email.empty() ? "                    <Email_Address/>\n"
                          : "                    <Email_Address>" + email + "</Email_Address>\n") +
           "                    <Password>![CDATA[\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F"
           "\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F]]</Password>\n"
           "                </User>\n";
}

// Numbers run upwards from 101 in the tool's order while the elements run the other way: alice
// 101, bob 102, then the newly added Owner 103 on top. The recorded owner takes no number.
TEST_F(UserReplies, ListTheUsersButTheOwnerLastListedFirst) {
    // This name differs from the recorded owner's only in case, so its presence in the reply shows
    // that the owner is matched by exact spelling. Its empty address also exercises the
    // self-closing element.
    ASSERT_EQ(router
                  .run({"nasctl_users", "-add", "-id", "Owner", "-email", "", "-password",
                        "31D6CFE0D16AE931B73C59D7E0C089C0"})
                  .status,
              0);
    EXPECT_EQ(
        answer(users_query),
        got("Users", "Cloud_User_Collection",
            "            <User_Collection>\n" + user("103", "Owner", "") +
                user("102", "bob", "bob@example.com") + user("101", "alice", "alice@example.com") +
                "            </User_Collection>\n"));
}

TEST_F(UserReplies, ListEveryUserWhenNoOwnerIsRecorded) {
    // Only the record is blanked and the tool still lists the same three, so owner now takes 101
    // and pushes alice to 102 and bob to 103.
    router.set_nvram("quorvane_registration_owner", "");
    EXPECT_EQ(
        answer(users_query),
        got("Users", "Cloud_User_Collection",
            "            <User_Collection>\n" + user("103", "bob", "bob@example.com") +
                user("102", "alice", "alice@example.com") +
                user("101", "owner", "owner@example.com") + "            </User_Collection>\n"));
    // The owner's reply keeps its shape and its User_Id of 1; just the name goes empty.
    EXPECT_EQ(answer(owner_query), got("CloudOwner", "CloudOwner", R"(            <User>
                <User_Name/>
                <Password/>
                <User_Id>1</User_Id>
                <Email_Address/>
            </User>
)"));
}

TEST_F(UserReplies, TellTheOwnerWithNeitherPasswordNorAddress) {
    EXPECT_EQ(answer(owner_query), got("CloudOwner", "CloudOwner", R"(            <User>
                <User_Name>owner</User_Name>
                <Password/>
                <User_Id>1</User_Id>
                <Email_Address/>
            </User>
)"));
}

TEST_F(UserReplies, AnswerAnEmptyCollectionWhenTheUserToolFails) {
    // A failing tool must still yield a well-formed reply, expected through the same got() as a
    // full listing.
    router.replace_tool("nasctl_users", "exit 1");
    EXPECT_EQ(answer(users_query),
              got("Users", "Cloud_User_Collection", "            <User_Collection/>\n"));
}

}  // namespace
