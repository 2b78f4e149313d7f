/*
 * Checks how the command line for the share tool is put together: access grants become one option
 * per protocol, names are filtered, and the finished arguments get forward slashes and empty lists
 * for protocols not named. The functions are called directly on values in memory. No tool runs, so
 * the expected arguments are written out by hand.
 */
#include "device/shares/share_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using HVS::shares::user_lists;

// Readers stand before the colon and writers after it: ReadWrite puts alice on both sides,
// ReadOnly puts bob on the left alone. Disabled and the lower-case "readwrite" place nobody, so
// access words are matched by exact case.
TEST(ShareArguments, AccessPlacesANameInTheListsItGrants) {
    user_lists lists;
    lists.add("everyone", "ReadOnly");
    lists.add("alice", "ReadWrite");
    lists.add("bob", "ReadOnly");
    lists.add("carol", "Disabled");
    lists.add("dave", "readwrite");
    EXPECT_EQ(HVS::shares::protocol_argument("cifs", lists), "-cifs=everyone,alice,bob:alice");
    EXPECT_EQ(HVS::shares::protocol_argument("afp", user_lists{}), "-afp=:");
}

TEST(ShareArguments, OnlyTheToolsOwnProtocolsPass) {
    for (const char* name : {"cifs", "http", "afp"})
        EXPECT_TRUE(HVS::shares::is_share_protocol(name));
    for (const char* name : {"", "CIFS", "nfs", "localPath", "cifs=x", "cifs "})
        EXPECT_FALSE(HVS::shares::is_share_protocol(name)) << name;
}

// Shell characters and a leading dash pass, and so does "...", because just "." and ".." lead to
// another folder.
TEST(ShareArguments, RefusesNamesThatLeaveTheirFolderOrBreakTheListing) {
    for (const char* name : {"music", "my music", "a.b", "...", "-x", "$(id)", "a'b;c&|"})
        EXPECT_TRUE(HVS::shares::is_acceptable_share_name(name)) << name;
    for (const char* name : {"", ".", "..", "a/b", "/", "a\\b", "a\"b", "a\nb", "a\tb", "\x7f"})
        EXPECT_FALSE(HVS::shares::is_acceptable_share_name(name)) << name;
}

TEST(ShareArguments, AddsAnEmptyListForEachProtocolTheRequestLacks) {
    const struct {
        std::vector<std::string> named;
        std::vector<std::string> added;
    } rows[] = {
        {{}, {"-cifs=:", "-http=:", "-afp=:"}},
        {{"cifs"}, {"-http=:", "-afp=:"}},
        {{"afp", "http"}, {"-cifs=:"}},
        {{"cifs", "http", "afp"}, {}},
    };
    for (const auto& row : rows) {
        // Names that merely hold a protocol's text do not count as that protocol.
        std::vector<std::string> arguments = {"-add_share", "-localPath=C:\\mycifs_http_afp\\",
                                              "-shareName=mycifs_http_afp"};
        // Changes the vector in place; missing lists go at the end in the order cifs, http, afp.
        HVS::shares::finish_arguments(arguments, row.named);
        std::vector<std::string> expected = {"-add_share", "-localPath=C:/mycifs_http_afp/",
                                             "-shareName=mycifs_http_afp"};
        expected.insert(expected.end(), row.added.begin(), row.added.end());
        EXPECT_EQ(arguments, expected) << row.named.size();
    }
}

}  // namespace
