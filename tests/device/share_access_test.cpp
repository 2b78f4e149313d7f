/*
 * Checks the answers of may_access for a path, given the shares listed, the owner's name and the
 * asking user. The first tests need nothing on disk and cover how a share is found and how its
 * access list decides. The fixture then lays out real folders and links, because the place a link
 * leads to has to be allowed too.
 */
#include "device/shares/share_access.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <list>
#include <string>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = boost::filesystem;
using HVS::shares::access_kind;

// A share built this way has no protocols, hence no access list, and grants nothing.
HVS::shares::share share_at(const std::string& path) {
    HVS::shares::share listed;
    listed.path = path;
    return listed;
}

// A listed share with an access list: everyone at `default_access`, the owner at ReadWrite.
HVS::shares::share share_at(const std::string& path, const std::string& default_access,
                            std::list<HVS::shares::share_user> users = {}) {
    HVS::shares::share listed = share_at(path);
    HVS::shares::protocol access;
    access.default_access = default_access;
    access.owner_access = "ReadWrite";
    access.users = std::move(users);
    listed.protocols.push_back(access);
    return listed;
}

bool may_read(const std::list<HVS::shares::share>& listed, const std::string& path,
              const std::string& user = "") {
    // The owner is "carol" here. The default user is the empty name, which may read whatever an
    // access list shares with anyone, so the helper mostly tells whether a share holds the path.
    return HVS::shares::may_access(access_kind::read, listed, "carol", user, path);
}

TEST(ShareTest, HoldsWhenTheFirstShareHoldingThePathHasAnAccessList) {
    const std::list<HVS::shares::share> listed = {share_at("/mnt/sda1/music", "Disabled")};
    // Only whole folder names match, so "musicbox" is not inside "music". Dots are worked out
    // first: "music/./a/../b" stays inside, while "music/../../../etc/passwd" comes out at
    // /etc/passwd. A relative path is never held.
    const struct {
        const char* path;
        bool held;
    } rows[] = {
        {"/mnt/sda1/music", true},           {"/mnt/sda1/music/", true},
        {"/mnt/sda1/music/x/y.txt", true},   {"/mnt/sda1/music/./a/../b", true},
        {"/mnt/sda1/musicbox/y.txt", false}, {"/mnt/sda1", false},
        {"/tmp/mnt/sda1/music", false},      {"/mnt/sda1/music/../../../etc/passwd", false},
        {"mnt/sda1/music", false},
    };
    for (const auto& row : rows) EXPECT_EQ(may_read(listed, row.path), row.held) << row.path;
}

TEST(ShareTest, TheFirstHoldingShareDecidesAndAFolderlessShareHoldsNothing) {
    const auto bare = share_at("/mnt/sda1");
    const auto music = share_at("/mnt/sda1/music", "Disabled");
    // The bare share comes first and holds the path, so its missing access list settles the answer
    // and music is not asked. In the other order music decides.
    EXPECT_FALSE(may_read({bare, music}, "/mnt/sda1/music/x"));
    EXPECT_TRUE(may_read({music, bare}, "/mnt/sda1/music/x"));
    // An empty folder must not count as a prefix of every path, or this share would open the whole
    // device. The next line shows that it is passed over and does not end the search.
    EXPECT_FALSE(may_read({share_at("", "ReadWrite")}, "/mnt/sda1/music/x"));
    EXPECT_TRUE(may_read({share_at("", "ReadWrite"), music}, "/mnt/sda1/music/x"));
    EXPECT_FALSE(may_read({}, "/mnt/sda1/music/x"));
}

TEST(ShareTest, AccessListsDecideForANamedUser) {
    const std::list<HVS::shares::share_user> alice_reads = {{"101", "ReadOnly", "alice"}};
    const auto readers_only = share_at("/v/s", "Disabled", alice_reads);
    const auto everyone_reads = share_at("/v/s", "ReadOnly", alice_reads);
    auto owner_reads = everyone_reads;
    // The owner's right is read from the share as well: "carol" loses writing here, though an
    // owner has it in the other lists.
    owner_reads.protocols.front().owner_access = "ReadOnly";
    const auto nested_disabled = share_at("/v", "Disabled");
    const auto nested_writes = share_at("/v/s", "ReadWrite");
    // Every row asks for reading and for writing of /v/s/f. For "bob" the Disabled default of /v
    // grants nothing, so /v/s is asked next and allows both. "alice" is listed as ReadOnly in the
    // first share, and that entry refuses writing although the second share would allow it.
    const struct {
        const char* what;
        std::list<HVS::shares::share> listed;
        const char* user;
        bool read;
        bool write;
    } rows[] = {
        {"listed reader", {readers_only}, "alice", true, false},
        {"unlisted, nobody by default", {readers_only}, "bob", false, false},
        {"unlisted, everyone reads", {everyone_reads}, "bob", true, false},
        {"names compared with case", {readers_only}, "Alice", false, false},
        {"owner who may only read", {owner_reads}, "carol", true, false},
        {"owner by default", {readers_only}, "carol", true, true},
        {"empty user reads anything shared", {readers_only}, "", true, false},
        {"a default that grants nothing asks the next share",
         {nested_disabled, nested_writes},
         "bob",
         true,
         true},
        {"a listed refusal is final", {readers_only, nested_writes}, "alice", true, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(
            HVS::shares::may_access(access_kind::read, row.listed, "carol", row.user, "/v/s/f"),
            row.read)
            << row.what;
        EXPECT_EQ(
            HVS::shares::may_access(access_kind::write, row.listed, "carol", row.user, "/v/s/f"),
            row.write)
            << row.what;
    }
}

// A scratch device:  vol/music/ (a share) with links out of the shares and into vol/video/ (a
// share), vol/bare/ (a share without an access list), secret/ (no share), mnt -> vol.
class ShareTestOnDisk : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"vol/music/sub", "vol/video/clips", "vol/bare", "secret"})
            fs::create_directories(scratch / folder);
        // A relative target counts from the folder that holds the link, so from vol/music this one
        // reaches secret at the top of the scratch folder.
        link("../../secret", "vol/music/out");
        // secret/new does not exist, but creating a file through this link would put it there,
        // outside the shares.
        link(scratch / "secret/new", "vol/music/dangling");
        link("../video/clips", "vol/music/clips");
        link("../bare", "vol/music/bare");
        link("sub", "vol/music/here");
        // These two links point at each other, so following them never arrives anywhere.
        link("loop_b", "vol/music/loop_a");
        link("loop_a", "vol/music/loop_b");
        link("vol", "mnt");
        // The second path ends in a slash on purpose: "vol/video" without one still has to match
        // it.
        listed = {share_at(scratch / "vol/music", "Disabled"),
                  share_at(scratch / "vol/video/", "Disabled"), share_at(scratch / "vol/bare")};
    }
    void link(const std::string& target, const std::string& name) {
        fs::create_symlink(target, scratch / name);
    }

    ScratchFolder scratch;
    std::list<HVS::shares::share> listed;
};

TEST_F(ShareTestOnDisk, FollowsLinksOnlyWithinTheShares) {
    // A link may lead into another share with an access list, as clips does, but not into one
    // without, as bare does. "missing/../out" goes through a folder that does not exist and must
    // still be seen to end at the link out of the shares.
    const struct {
        const char* path;
        bool held;
    } rows[] = {
        {"vol/music/here/x", true},
        {"vol/music/clips/a.mp4", true},
        {"vol/video", true},
        {"vol/music/out", false},
        {"vol/music/out/passwd", false},
        {"vol/music/dangling", false},
        {"vol/music/missing/../out/passwd", false},
        {"vol/music/sub/../out", false},
        {"vol/music/bare/x", false},
        {"vol/music/loop_a", false},
        {"vol/music/loop_a/x", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(may_read(listed, scratch / row.path), row.held) << row.path;
    }
}

TEST_F(ShareTestOnDisk, AShareFolderMayLieBehindALink) {
    // The share is listed by its path through the link mnt, and requests have to use that path:
    // vol/music/sub is the same folder on disk but lies under no listed share. Links inside are
    // still followed, so mnt/music/out is refused.
    const std::list<HVS::shares::share> behind = {share_at(scratch / "mnt/music", "Disabled")};
    EXPECT_TRUE(may_read(behind, scratch / "mnt/music"));
    EXPECT_TRUE(may_read(behind, scratch / "mnt/music/sub/new.txt"));
    EXPECT_FALSE(may_read(behind, scratch / "vol/music/sub"));
    EXPECT_FALSE(may_read(behind, scratch / "mnt/music/out"));
}

TEST_F(ShareTestOnDisk, RefusesAPathWithANulByte) {
    // System calls stop at the NUL and would open secret, while the dots in the whole string lead
    // to vol/music/sub, which is shared. The two readings disagree, so the path has to be refused.
    const std::string hidden = scratch / "secret" + std::string(1, '\0') + "/../vol/music/sub";
    EXPECT_FALSE(may_read(listed, hidden));
}

TEST_F(ShareTestOnDisk, WritingThroughALinkNeedsTheRightWhereItLeads) {
    const std::list<HVS::shares::share_user> alice_writes = {{"101", "ReadWrite", "alice"}};
    const std::list<HVS::shares::share_user> alice_reads = {{"101", "ReadOnly", "alice"}};
    // The link vol/music/clips lies where alice may write and leads to where she may only read.
    // Writing through it needs the right at both ends and fails; reading is granted at both and
    // passes.
    const std::list<HVS::shares::share> rights = {
        share_at(scratch / "vol/music", "Disabled", alice_writes),
        share_at(scratch / "vol/video", "Disabled", alice_reads)};
    const auto write = [&](const std::string& path) {
        // The owner's name is left empty, so alice has only what the lists give her.
        return HVS::shares::may_access(access_kind::write, rights, "", "alice", scratch / path);
    };
    EXPECT_TRUE(write("vol/music/sub/x"));
    EXPECT_FALSE(write("vol/music/clips/x"));
    EXPECT_TRUE(HVS::shares::may_access(access_kind::read, rights, "", "alice",
                                        scratch / "vol/music/clips/x"));
}

}  // namespace
