/*
 * Checks share_of_line, which joins one parsed listing line with the known volumes, the known
 * users and the owner's name into a share record. All input is built in memory, so no tool or
 * router takes part. One table covers where a share is placed, the other how its access list turns
 * into fields.
 */
#include "device/shares/share_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using HVS::shares::share_line;
using HVS::shares::share_of_line;

HVS::USBVolume volume(const std::string& id, const std::string& drive, const std::string& path) {
    HVS::USBVolume made;
    made.id = id;
    made.drive = drive;
    made.fs_path = path;
    return made;
}

HVS::users::user user(const std::string& id, const std::string& name) {
    HVS::users::user made;
    made.id = id;
    made.name = name;
    return made;
}

// Without a second argument the line has no access list at all, which differs from the empty list
// ":".
share_line line(const std::string& path, std::optional<std::string> access = std::nullopt) {
    return {"1", "music", path, access};
}

const std::vector<HVS::USBVolume> two_volumes = {volume("usb0", "C:\\", "/mnt/sda1"),
                                                 volume("usb1", "D:\\", "/mnt/sdb1")};
const std::vector<HVS::users::user> known_users = {user("1", "olga"), user("101", "alice"),
                                                   user("102", "bob")};

// A space follows each entry, the last one too, so the expected texts end in a space; no entries
// give an empty text.
std::string entries(const HVS::shares::protocol& access) {
    std::string text;
    for (const auto& entry : access.users) {
        text += entry.id + ":" + entry.name + ":" + entry.access + " ";
    }
    return text;
}

// alice is on both sides of the colon and may write, bob just reads, and "everyone" on both sides
// makes the default ReadWrite. olga, the owner, is not in the list, so her access is ReadWrite and
// she has no entry.
TEST(ShareRecord, PlacesTheShareAndReadsItsAccessList) {
    const auto listed = share_of_line(line("C:\\music", "alice,bob,everyone:alice,everyone"),
                                      two_volumes, known_users, "olga");
    EXPECT_EQ(listed.id, "1");
    EXPECT_EQ(listed.name, "music");
    EXPECT_EQ(listed.local_path, "C:\\music");
    EXPECT_EQ(listed.path, "/mnt/sda1/music");
    EXPECT_EQ(listed.volume_id, "usb0");
    ASSERT_EQ(listed.protocols.size(), 1u);
    const auto& access = listed.protocols.front();
    EXPECT_EQ(entries(access), "101:alice:ReadWrite 102:bob:ReadOnly ");
    EXPECT_EQ(access.default_access, "ReadWrite");
    EXPECT_EQ(access.guest_access, "");
    EXPECT_EQ(access.owner_access, "ReadWrite");
    EXPECT_TRUE(access.name.empty());
}

// An empty path and volume_id are expected for a share that no volume holds.
struct placement_case {
    const char* what;
    std::vector<HVS::USBVolume> volumes;
    std::string local_path;
    std::string path;
    std::string volume_id;
};

class SharePlacement : public testing::TestWithParam<placement_case> {};

TEST_P(SharePlacement, TakesTheFirstVolumeWhoseDriveThePathHolds) {
    const auto listed = share_of_line(line(GetParam().local_path), GetParam().volumes, {}, "");
    EXPECT_EQ(listed.path, GetParam().path);
    EXPECT_EQ(listed.volume_id, GetParam().volume_id);
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, SharePlacement,
    testing::Values(
        placement_case{"drive_equals_path",
                       {volume("usb0", "C:\\music", "/mnt/a")},
                       "C:\\music",
                       "/mnt/a",
                       "usb0"},
        placement_case{"second_volume", two_volumes, "D:\\films\\new", "/mnt/sdb1/films/new",
                       "usb1"},
        placement_case{
            "drive_inside_path", {volume("usb0", "X", "/mnt/x")}, "C:\\X1", "/mnt/x/X1", "usb0"},
        placement_case{"short_path", {volume("usb0", "D:", "/mnt/d")}, "D:\\", "/mnt/d", "usb0"},
        placement_case{"empty_drive_matches_all",
                       {volume("usb0", "", "/mnt/e"), volume("usb1", "C:\\", "/mnt/c")},
                       "C:\\music",
                       "/mnt/e/music",
                       "usb0"},
        placement_case{"no_volume", two_volumes, "E:\\music", "", ""}),
    [](const auto& info) { return std::string(info.param.what); });

// list is the text between the parentheses, readers before the colon and writers after it; users
// is in the form that entries() gives.
struct access_case {
    const char* what;
    std::string list;
    std::string owner;
    std::string users;
    std::string default_access;
    std::string guest_access;
    std::string owner_access;
};

class ShareAccess : public testing::TestWithParam<access_case> {};

TEST_P(ShareAccess, TurnsTheListIntoAccessFields) {
    const auto listed = share_of_line(
        line("C:\\m", GetParam().list), two_volumes,
        {user("1", "olga"), user("101", "ann"), user("102", "joanne")}, GetParam().owner);
    ASSERT_EQ(listed.protocols.size(), 1u);
    const auto& access = listed.protocols.front();
    EXPECT_EQ(entries(access), GetParam().users);
    EXPECT_EQ(access.default_access, GetParam().default_access);
    EXPECT_EQ(access.guest_access, GetParam().guest_access);
    EXPECT_EQ(access.owner_access, GetParam().owner_access);
}

// Names must be compared whole: "ann" is part of "joanne", and a plain text search would make ann
// a writer. "olga:" lowers the owner's access from ReadWrite to ReadOnly. "anonymous" and
// "everyone" set the guest and default access and become no entries, and mallory, who is no known
// user, is dropped.
INSTANTIATE_TEST_SUITE_P(
    Lists, ShareAccess,
    testing::Values(access_case{"whole_writer_names_only", "ann,joanne:joanne", "olga",
                                "101:ann:ReadOnly 102:joanne:ReadWrite ", "Disabled", "",
                                "ReadWrite"},
                    access_case{"owner_sets_owner_access_and_is_listed", "olga:", "olga",
                                "1:olga:ReadOnly ", "Disabled", "", "ReadOnly"},
                    access_case{"guests_and_everyone", "anonymous,everyone:anonymous", "olga", "",
                                "ReadOnly", "ReadWrite", "ReadWrite"},
                    access_case{"unknown_names_dropped", "mallory,ann:mallory", "olga",
                                "101:ann:ReadOnly ", "Disabled", "", "ReadWrite"},
                    access_case{"empty_lists", ":", "olga", "", "Disabled", "", "ReadWrite"}),
    [](const auto& info) { return std::string(info.param.what); });

// Without a colon readers and writers cannot be told apart, so "alice" alone gives no protocol,
// the same as no list. The empty list ":" above does give one, with default values.
TEST(ShareAccess, GivesNoProtocolForAListWithoutAColonOrNoList) {
    EXPECT_TRUE(
        share_of_line(line("C:\\m", "alice"), two_volumes, known_users, "").protocols.empty());
    EXPECT_TRUE(share_of_line(line("C:\\m"), two_volumes, known_users, "").protocols.empty());
}

}  // namespace
