#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <map>
#include <string>

#include "device/file_operations.h"
#include "tests/device/shared_folders.h"
#include "tests/support/file_size_limit.h"

namespace {

namespace fs = boost::filesystem;
using tree = std::map<std::string, std::string>;

using Move = SharedFolders;

void lay_out_tree(const std::string& root) {
    fs::create_directories(root + "/docs/.hidden/empty");
    write_file(root + "/docs/big.bin", random_bytes((std::size_t{2} << 20) + 3));
    write_file(root + "/docs/.hidden/note", "note");
    write_file(root + "/docs/empty.txt", "");
    fs::create_symlink("big.bin", root + "/docs/link");
}

TEST_F(Move, RenamesWithinAVolumeUnderAFreeName) {
    fs::create_directory(music + "/my.docs");
    write_file(music + "/my.docs/a", "a");
    fs::create_directory(photos + "/my.docs");
    EXPECT_TRUE(HVS::move_files({"my.docs", "missing"}, music, photos));
    EXPECT_EQ(tree_contents(photos), (tree{
                                         {"my.docs", "folder"},
                                         {"my (1).docs", "folder"},
                                         {"my (1).docs/a", "file: a"},
                                     }));
    EXPECT_TRUE(fs::is_empty(music));
}

TEST_F(Move, CarriesATreeBetweenFileSystemsUnchanged) {
    if (!has_other_volume()) GTEST_SKIP() << "/dev/shm is not another file system";
    lay_out_tree(music);
    tree expected = tree_contents(music + "/docs");
    expected["link"] = expected["big.bin"];  // a copy reads through links that stay in the shares
    write_file(music + "/single.txt", "single");

    EXPECT_TRUE(HVS::move_files({"docs", "single.txt"}, music, other_volume));

    EXPECT_EQ(tree_contents(other_volume + "/docs"), expected);
    EXPECT_EQ(read_file(other_volume + "/single.txt"), "single");
    EXPECT_TRUE(fs::is_empty(music));
}

TEST_F(Move, KeepsTheSourceWhenTheTargetVolumeIsFull) {
    if (!has_other_volume()) GTEST_SKIP() << "/dev/shm is not another file system";
    lay_out_tree(music);
    write_file(music + "/big.bin", random_bytes(std::size_t{1} << 20));
    const tree before = tree_contents(music);

    EXPECT_TRUE(run_with_file_size_limit(64 << 10, [&] {
        return !HVS::move_files({"docs", "big.bin"}, music, other_volume);
    }));

    EXPECT_EQ(tree_contents(music), before);
    EXPECT_FALSE(fs::exists(other_volume + "/big.bin"));
    EXPECT_FALSE(fs::exists(other_volume + "/docs/big.bin"));
}

TEST_F(Move, KeepsWhatItCannotCarryBetweenVolumesAndMovesTheRest) {
    if (!has_other_volume()) GTEST_SKIP() << "/dev/shm is not another file system";
    fs::create_symlink(music + "/nowhere", music + "/dangling");
    write_file(outside + "/secret", "secret");
    fs::create_directory(music + "/album");
    fs::create_symlink(outside + "/secret", music + "/album/secret");
    write_file(music + "/song", "s");

    EXPECT_FALSE(HVS::move_files({"dangling", "album", "song"}, music, other_volume));

    EXPECT_EQ(tree_contents(music), (tree{
                                        {"dangling", "link to " + music + "/nowhere"},
                                        {"album", "folder"},
                                        {"album/secret", "link to " + outside + "/secret"},
                                    }));
    EXPECT_EQ(tree_contents(other_volume), (tree{{"album", "folder"}, {"song", "file: s"}}));
}

TEST_F(Move, MovesNothingOutOfOrIntoPlacesOutsideTheShares) {
    write_file(music + "/song", "s");
    write_file(outside + "/secret", "secret");
    fs::create_symlink(outside, music + "/out");
    EXPECT_FALSE(HVS::move_files({"song"}, music, outside));
    EXPECT_FALSE(HVS::move_files({"song"}, music, music + "/out"));
    EXPECT_FALSE(HVS::move_files({"secret"}, music + "/out", photos));
    EXPECT_FALSE(HVS::move_files({"."}, music, photos));
    EXPECT_EQ(tree_contents(outside), (tree{{"secret", "file: secret"}}));
    EXPECT_EQ(read_file(music + "/song"), "s");
    EXPECT_TRUE(fs::is_empty(photos));
}

TEST_F(Move, GivesFalseForAMissingFolder) {
    EXPECT_TRUE(HVS::move_files({}, music, photos));
    EXPECT_FALSE(HVS::move_files({}, music + "/missing", photos));
    EXPECT_FALSE(HVS::move_files({}, music, photos + "/missing"));
}

}  // namespace
