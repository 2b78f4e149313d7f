// No file operation takes a share's folder away: it is neither renamed, moved nor removed, not
// even as part of a folder that holds it, and a folder outside every share is no starting point.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <functional>
#include <map>
#include <string>

#include "device/files/file_operations.h"
#include "tests/device/shared_folders.h"

namespace {

namespace fs = boost::filesystem;
using tree = std::map<std::string, std::string>;

// Adds the share "live" in music/albums/live, a share nested in another's folder.
class ShareFolders : public SharedFolders {
  protected:
    void SetUp() override {
        SharedFolders::SetUp();
        fs::create_directories(live);
        write_file(live + "/track", "t");
        write_file(music + "/song", "s");
        write_file(photos + "/view", "v");
        // Calls the share tool directly. If this failed, "live" would be a plain folder and the
        // nested cases would prove nothing; a failed ASSERT here keeps the test body from running.
        const auto added =
            router.run({"nasctl_shares", "-add_share", "-localPath=C:/music/albums/live/",
                        "-shareName=live", "-cifs=everyone:"});
        ASSERT_EQ(added.status, 0);
    }

    // The call is kept as a function so that it runs inside the loop, between the snapshot and the
    // comparison; true means that the operation reports success.
    struct operation {
        const char* what;
        std::function<bool()> done;
    };

    // Each operation fails and leaves the volume as it was.
    void expect_each_refused(std::initializer_list<operation> operations) const {
        // One snapshot serves all operations, since none may change the tree. A wrong result lets
        // the loop go on, but a changed tree stops it: later comparisons would fail for damage
        // done by an earlier operation.
        const tree before = tree_contents(volume);
        for (const auto& each : operations) {
            EXPECT_FALSE(each.done()) << each.what;
            ASSERT_EQ(tree_contents(volume), before) << each.what;
        }
    }

    // Set when the fixture is constructed, before SetUp runs, so the base class must give "music"
    // its value in construction too.
    const std::string live = music + "/albums/live";
};

// The same folder is reached by several spellings: photos/../music/. is music itself, and "photos"
// taken from music/.. is the photos share. Comparing the given text with the share paths would
// miss these. The results of delete_files convert to bool here, so a refusal has to give 0.
TEST_F(ShareFolders, StayWhereTheyAreWhateverTheFileOperation) {
    expect_each_refused({
        {"rename a share", [&] { return HVS::rename_file(music, "gone"); }},
        {"rename a share into another", [&] { return HVS::rename_file(music, "../photos/gone"); }},
        {"rename a share by another spelling",
         [&] { return HVS::rename_file(photos + "/../music/.", "gone"); }},
        {"rename a folder holding a share",
         [&] { return HVS::rename_file(music + "/albums", "gone"); }},
        {"rename a nested share", [&] { return HVS::rename_file(live, "gone"); }},
        {"remove a share from the volume", [&] { return HVS::delete_files({"music"}, volume); }},
        {"remove a share from above its folder",
         [&] { return HVS::delete_files({"photos"}, music + "/.."); }},
        {"remove a folder holding a share", [&] { return HVS::delete_files({"albums"}, music); }},
        {"remove a nested share", [&] { return HVS::delete_files({"live"}, music + "/albums"); }},
        {"move a share", [&] { return HVS::move_files({"music"}, volume, photos); }},
        {"move a folder holding a share",
         [&] { return HVS::move_files({"albums"}, music, photos); }},
        {"move a nested share",
         [&] { return HVS::move_files({"live"}, music + "/albums", photos); }},
    });
}

// The volume's top folder holds shares but lies in none, so it is refused even when the name leads
// into a share, as "music/song" does. In the last row music/../new comes out as a new folder right
// on the volume. Deleting and copying count as done when they return 1.
TEST_F(ShareFolders, RefuseAFolderArgumentOutsideEveryShare) {
    expect_each_refused({
        {"remove", [&] { return HVS::delete_files({"music/song"}, volume) == 1; }},
        {"copy from", [&] { return HVS::copy_files({"music"}, volume, photos) == 1; }},
        {"copy a file from", [&] { return HVS::copy_files({"music/song"}, volume, photos) == 1; }},
        {"copy into", [&] { return HVS::copy_files({"song"}, music, volume) == 1; }},
        {"move from", [&] { return HVS::move_files({"music/song"}, volume, photos); }},
        {"move into", [&] { return HVS::move_files({"song"}, music, volume); }},
        {"make a folder", [&] { return HVS::create_directory(volume + "/new"); }},
        {"make a folder above a share", [&] { return HVS::create_directory(music + "/../new"); }},
    });
}

// A link to a share's folder is an ordinary entry of the folder it lies in, so it may be renamed
// and removed; the operation acts on the link and leaves what it points to.
TEST_F(ShareFolders, AreLeftAloneWhenALinkToThemIsRemovedOrRenamed) {
    fs::create_symlink(photos, music + "/to-photos");
    EXPECT_TRUE(HVS::rename_file(music + "/to-photos", "pictures"));
    EXPECT_EQ(HVS::delete_files({"pictures"}, music), 1);
    EXPECT_EQ(tree_contents(photos), (tree{{"view", "file: v"}}));
    // Asks about the link itself, so a link left behind would be found whatever its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(music + "/pictures")));
}

}  // namespace
