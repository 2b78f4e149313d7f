/*
 * Checks the way from tool output to finished share records in list_shares and get_share. The
 * first fixture gives the tools fixed outputs and notes their runs; the second lists the shares
 * that a scratch router starts with. A listing joins what four tools print about shares, volumes,
 * disk space and users, so the tests with fixed outputs set all four.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "core/nvram_helpers.h"
#include "device/shares/shares.h"
#include "tests/device/recording_tools.h"
#include "tests/device/share_access_text.h"
#include "tests/support/scratch_router.h"

namespace {

class ShareListing : public testing::Test {
  protected:
    RecordingTools tools;
};

// The number of tool runs must not grow with the number of shares, as each run starts a process.
TEST_F(ShareListing, ReadsVolumesAndUsersOnceForTwentyShares) {
    std::ostringstream shares;
    for (int i = 0; i < 20; ++i) {
        // Odd numbers go to drive D, so the last share, s19, belongs to the second volume and is
        // expected at /mnt/sdb1/s19.
        const char drive = i % 2 ? 'D' : 'C';
        shares << i << " 0 0 \"s" << i << "\" \"" << drive << ":\\s" << i
               << "\" cifs:(olga,bob,everyone:bob),\n";
    }
    tools.tool("nasctl_shares", shares.str());
    tools.tool("nasctl_samba",
               "2 500 100\n1 Data ext4 ok C:\\ /mnt/sda1/\n2 Backup vfat ok D:\\ /mnt/sdb1/\n");
    tools.tool("df", "/dev/sda1 1000 10 990 1% /mnt/sda1\n");
    tools.tool("nasctl_users", "olga o@x.org H1\nbob b@x.org H2\n");
    // The registered owner gets id 1, and bob, the first of the other users, gets 101.
    nvram_set_value("quorvane_registration_owner", "olga");

    const auto listed = HVS::shares::list_shares();

    ASSERT_EQ(listed.size(), 20u);
    const auto& last = listed.back();
    EXPECT_EQ(last.name, "s19");
    EXPECT_EQ(last.path, "/mnt/sdb1/s19");
    EXPECT_EQ(last.volume_id, "usb1");
    ASSERT_EQ(last.protocols.size(), 1u);
    const auto& access = last.protocols.front();
    // The list names three, but "everyone" goes into the default access and is no user entry. bob
    // stands on both sides of the colon and may write; olga stands on the left alone, so the
    // owner's access is ReadOnly.
    ASSERT_EQ(access.users.size(), 2u);
    EXPECT_EQ(access.users.front().id, "1");
    EXPECT_EQ(access.users.back().id, "101");
    EXPECT_EQ(access.users.back().access, "ReadWrite");
    EXPECT_EQ(access.owner_access, "ReadOnly");
    std::map<std::string, int> runs;
    for (const auto& run : tools.runs()) ++runs[run.front()];
    const std::map<std::string, int> once = {
        {"df", 1}, {"nasctl_samba", 1}, {"nasctl_shares", 1}, {"nasctl_users", 1}};
    // Comparing whole maps also catches a run of a tool that is not expected at all.
    EXPECT_EQ(runs, once);
}

TEST_F(ShareListing, GetShareMatchesTheNameExactly) {
    // Two shares whose names differ just in case; a third spelling must find neither and give an
    // empty record.
    tools.tool("nasctl_shares", "1 0 0 \"music\" \"C:\\music\"\n2 0 0 \"Music\" \"C:\\Music\"\n");
    tools.tool("nasctl_samba", "2 500 100\n1 Data ext4 ok C:\\ /mnt/sda1/\n");
    // With no output from df or the user tool the share still gets its path, which comes from the
    // volume list.
    tools.tool("df", "");
    tools.tool("nasctl_users", "");

    EXPECT_EQ(HVS::shares::get_share("Music").path, "/mnt/sda1/Music");
    EXPECT_EQ(HVS::shares::get_share("MUSIC").name, "");
    EXPECT_TRUE(HVS::shares::get_share("MUSIC").path.empty());
}

TEST_F(ShareListing, ReadsSharesAmongBlankLinesAndPadding) {
    tools.tool("nasctl_samba", "2 500 100\n1 Data ext4 ok C:\\ /mnt/sda1/\n");
    tools.tool("df", "");
    tools.tool("nasctl_users", "");
    const std::string line = "1 0 0 \"music\" \"C:\\music\"";
    const std::string blanks(100, '\n');
    const std::string padding(100, ' ');
    // The filler stands before the line, behind it and after it; it must neither hide the share
    // nor add an empty one.
    for (const std::string& output :
         {blanks + line + "\n", line + padding + "\n", line + "\n" + blanks + padding}) {
        tools.tool("nasctl_shares", output);

        const auto listed = HVS::shares::list_shares();

        ASSERT_EQ(listed.size(), 1u) << output;
        EXPECT_EQ(listed.front().name, "music");
        EXPECT_EQ(listed.front().path, "/mnt/sda1/music");
    }
}

}  // namespace

namespace {

class ShareListingOnARouter : public ScratchRouterTest {};

TEST_F(ShareListingOnARouter, ListsEveryShareOnItsVolumeWithItsAccess) {
    const auto listed = HVS::shares::list_shares();
    ASSERT_EQ(listed.size(), 3u);
    const struct {
        const char *name, *local_path;
        std::string path;
        const char *volume_id, *access;
    } expected[] = {
        {"music", "C:\\music", router.volume(0) + "/music", "usb0",
         "Disabled//ReadWrite: 1=owner=ReadWrite 101=alice=ReadWrite 102=bob=ReadOnly"},
        {"photos", "C:\\photos", router.volume(0) + "/photos", "usb0", "ReadOnly//ReadWrite:"},
        {"public", "D:\\public", router.volume(1) + "/public", "usb1",
         "ReadWrite/ReadOnly/ReadWrite:"},
    };
    // Walks the list in step with the expected rows, so the order counts too; the size check above
    // keeps the iterator in range.
    auto share = listed.begin();
    for (const auto& want : expected) {
        EXPECT_EQ(share->name, want.name);
        EXPECT_EQ(share->local_path, want.local_path);
        EXPECT_EQ(share->path, want.path);
        EXPECT_EQ(share->volume_id, want.volume_id);
        EXPECT_EQ(access_of(*share), want.access) << want.name;
        ++share;
    }
}

}  // namespace
