#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <string>

#include "device/files/file_operations.h"
#include "tests/device/shared_folders.h"

namespace {

namespace fs = boost::filesystem;

using Delete = SharedFolders;

// Marks a file immutable, so that even root cannot remove it; false where the file system
// does not offer the flag.
bool make_immutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    const bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                      (flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL,
                       ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (fd >= 0) ::close(fd);
    return done;
}

TEST_F(Delete, RemovesFilesAndTreesButNeverWhatTheirLinksLeadTo) {
    write_file(music + "/song.mp3", "x");
    fs::create_directories(music + "/album/disc");
    write_file(music + "/album/disc/track", "x");
    write_file(outside + "/keep", "kept");
    fs::create_symlink(outside, music + "/album/out");
    fs::create_symlink(outside + "/keep", music + "/album/disc/keep");
    fs::create_symlink(music + "/nowhere", music + "/dangling");

    count_share_listings();
    EXPECT_EQ(HVS::delete_files({"song.mp3", "album", "missing", "dangling"}, music), 1);
    EXPECT_EQ(share_listings(), 1u);

    EXPECT_TRUE(fs::is_empty(music));
    EXPECT_EQ(tree_contents(outside), (std::map<std::string, std::string>{{"keep", "file: kept"}}));
}

TEST_F(Delete, StopsAtTheFirstNameOutsideTheShares) {
    for (const char* name : {"1", "2", "4", "5"}) write_file(music + "/" + name, "x");
    write_file(outside + "/loose", "x");
    fs::create_symlink(outside, music + "/out");
    EXPECT_EQ(HVS::delete_files({"1", "2", "out/loose", "4", "5"}, music), 0);
    EXPECT_EQ(tree_contents(music), (std::map<std::string, std::string>{
                                        {"4", "file: x"},
                                        {"5", "file: x"},
                                        {"out", "link to " + outside},
                                    }));
    EXPECT_TRUE(fs::exists(outside + "/loose"));
}

TEST_F(Delete, RemovesNothingThroughALinkOutOfTheShares) {
    write_file(outside + "/keep", "kept");
    fs::create_symlink(outside, music + "/out");
    EXPECT_EQ(HVS::delete_files({"out/keep"}, music), 0);
    EXPECT_EQ(HVS::delete_files({"keep"}, music + "/out"), 0);
    EXPECT_EQ(read_file(outside + "/keep"), "kept");
}

TEST_F(Delete, RefusesNamesThatComeOutAtOrAboveTheFolder) {
    using namespace std::string_literals;
    write_file(music + "/song.mp3", "x");
    for (const std::string& name : {""s, "."s, "./"s, "x/.."s, ".."s, "song.mp3\0/.."s}) {
        EXPECT_EQ(HVS::delete_files({name}, music), 0) << name;
    }
    EXPECT_EQ(read_file(music + "/song.mp3"), "x");
}

TEST_F(Delete, GivesZeroWhenARemovalFailedAfterHandlingTheOtherNames) {
    write_file(music + "/stuck", "x");
    write_file(music + "/other", "x");
    if (!make_immutable(music + "/stuck", true)) GTEST_SKIP() << "no immutable flag here";
    const int result = HVS::delete_files({"stuck", "other"}, music);
    make_immutable(music + "/stuck", false);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(fs::exists(music + "/stuck"));
    EXPECT_FALSE(fs::exists(music + "/other"));
}

TEST_F(Delete, PassesOverAMissingEntryButGivesMinusOneForAMissingFolder) {
    write_file(music + "/song.mp3", "x");
    EXPECT_EQ(HVS::delete_files({"song.mp3"}, music), 1);
    EXPECT_FALSE(fs::exists(music + "/song.mp3"));
    EXPECT_EQ(HVS::delete_files({"song.mp3"}, music), 1);
    EXPECT_EQ(HVS::delete_files({"song.mp3"}, music + "/missing"), -1);
    EXPECT_EQ(HVS::delete_files({}, music), 1);
}

}  // namespace
