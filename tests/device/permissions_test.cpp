#include "device/shares/permissions.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>

#include "tests/support/scratch_router.h"

namespace {

namespace fs = boost::filesystem;

// The scratch router's shares: music (owner and alice write, bob reads) and photos (everyone
// reads) on the first volume, public (everyone writes) on the second.
class Permissions : public ScratchRouterTest {
  protected:
    std::string music(const std::string& below = "") const {
        return router.volume(0) + "/music" + below;
    }
};

TEST_F(Permissions, AccessListsOfTheListedSharesDecide) {
    const struct {
        const char* user;
        std::string path;
        bool read;
        bool write;
    } rows[] = {
        {"", music("/a/b.txt"), true, false},
        {"alice", music("/a/b.txt"), true, true},
        {"bob", music("/a/b.txt"), true, false},
        {"owner", music(), true, true},
        {"carol", music(), false, false},
        {"carol", router.volume(0) + "/photos/x", true, false},
        {"carol", router.volume(1) + "/public/x", true, true},
        {"", router.volume(0), false, false},
        {"", router.volume(0) + "/musicbox", false, false},
        {"", music("/../../../etc/passwd"), false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(HVS::shares::has_read_permission(row.user, row.path), row.read)
            << row.user << " reading " << row.path;
        EXPECT_EQ(HVS::shares::has_write_permission(row.user, row.path), row.write)
            << row.user << " writing " << row.path;
    }
}

TEST_F(Permissions, ALinkCountsWhereItLeads) {
    fs::create_symlink(router.path("router"), music("/state"));
    fs::create_symlink(router.volume(1) + "/public", music("/public"));
    fs::create_symlink(router.path("router/new_file"), music("/dangling"));
    EXPECT_FALSE(HVS::shares::has_read_permission("", music("/state/users")));
    EXPECT_FALSE(HVS::shares::has_read_permission("", music("/dangling")));
    EXPECT_FALSE(HVS::shares::has_read_permission("", music("/nothing/../state")));
    EXPECT_TRUE(HVS::shares::has_read_permission("", music("/public/x")));
    EXPECT_FALSE(HVS::shares::has_write_permission("bob", music("/public/x")))
        << "music, where the name lies, lets bob only read";
}

TEST_F(Permissions, FindsNoShareWhenTheToolFails) {
    router.replace_tool("nasctl_shares", "exit 1");
    EXPECT_FALSE(HVS::shares::has_read_permission("", music("/x")));
}

}  // namespace
