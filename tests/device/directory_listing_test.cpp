#include "device/files/directory_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tests/device/shared_folders.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = boost::filesystem;
using HVS::File;

std::map<std::string, std::tuple<File::Type, std::uint64_t, std::time_t>> by_name(
    const std::vector<File>& records) {
    std::map<std::string, std::tuple<File::Type, std::uint64_t, std::time_t>> listed;
    for (const File& record : records)
        listed[record.name] = {record.type, record.size, record.mtime};
    return listed;
}

// Folders of shares: a listing shows only what lies in the shares.
using ListingInAShare = SharedFolders;

TEST_F(ListingInAShare, GivesKindSizeAndTimeOfFilesAndFoldersButNoHiddenOrOtherEntries) {
    write_file(music + "/report.pdf", "12345");
    fs::create_directory(music + "/Photos");
    write_file(music + "/.profile", "hidden");
    fs::create_directory(music + "/.cache");
    ASSERT_EQ(::mkfifo((music + "/pipe").c_str(), 0600), 0);
    fs::last_write_time(music + "/report.pdf", 1500000000);
    fs::last_write_time(music + "/Photos", 1400000000);

    std::vector<File> records;
    ASSERT_TRUE(HVS::get_file_list(music, records));

    using entry = std::tuple<File::Type, std::uint64_t, std::time_t>;
    const std::map<std::string, entry> expected = {
        {"report.pdf", entry{File::TYPE_FILE, 5, 1500000000}},
        {"Photos", entry{File::TYPE_DIRECTORY, 0, 1400000000}},
    };
    EXPECT_EQ(by_name(records), expected);
}

using ListingOfLinks = SharedFolders;

TEST_F(ListingOfLinks, ShowsWhatALinkLeadsToOnlyWhereItStaysInTheShares) {
    write_file(photos + "/picture.jpg", "1234");
    fs::create_directory(photos + "/album");
    write_file(outside + "/secret", "secret");
    fs::create_symlink(photos + "/picture.jpg", music + "/picture");
    fs::create_symlink(photos + "/album", music + "/album");
    fs::create_symlink(outside + "/secret", music + "/secret");
    fs::create_symlink(outside, music + "/out");
    fs::create_symlink(music + "/nowhere", music + "/dangling");
    fs::last_write_time(photos + "/picture.jpg", 1500000000);
    fs::last_write_time(photos + "/album", 1400000000);

    std::vector<File> records;
    ASSERT_TRUE(HVS::get_file_list(music, records));

    using entry = std::tuple<File::Type, std::uint64_t, std::time_t>;
    const std::map<std::string, entry> expected = {
        {"picture", entry{File::TYPE_FILE, 4, 1500000000}},
        {"album", entry{File::TYPE_DIRECTORY, 0, 1400000000}},
    };
    EXPECT_EQ(by_name(records), expected);
}

TEST_F(ListingOfLinks, ListsTheSharesOnceForAllItsLinks) {
    count_share_listings();
    write_file(photos + "/picture.jpg", "1234");
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        fs::create_symlink(photos + "/picture.jpg", music + "/" + name);
    }
    std::vector<File> records;
    ASSERT_TRUE(HVS::get_file_list(music, records));
    EXPECT_EQ(records.size(), 5u);
    EXPECT_EQ(share_listings(), 1u);
}

TEST_F(ListingInAShare, AppendsToWhatTheListHolds) {
    write_file(music + "/a", "");
    std::vector<File> records(1);
    records.front().name = "earlier";
    ASSERT_TRUE(HVS::get_file_list(music, records));
    ASSERT_TRUE(HVS::get_file_list(music, records));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].name, "earlier");
    EXPECT_EQ(records[1].name, "a");
    EXPECT_EQ(records[2].name, "a");
}

TEST_F(ListingInAShare, IsFalseAndAddsNothingForAFolderOutsideTheShares) {
    write_file(outside + "/secret", "x");
    fs::create_symlink(outside, music + "/out");
    for (const std::string& dir : {outside, music + "/out", volume}) {
        std::vector<File> records(2);
        EXPECT_FALSE(HVS::get_file_list(dir, records)) << dir;
        EXPECT_EQ(records.size(), 2u) << dir;
    }
}

TEST(Listing, IsFalseAndAddsNothingWhereNoFolderIs) {
    using namespace std::string_literals;
    ScratchFolder scratch;
    write_file(scratch / "file", "x");
    fs::create_directory(scratch / "folder");
    write_file(scratch / "folder/inside", "x");
    fs::create_symlink(scratch / "nowhere", scratch / "dangling");
    for (const std::string& dir : {scratch / "file", scratch / "missing", scratch / "dangling",
                                   std::string(), scratch / "file\0/../folder"s}) {
        std::vector<File> records(2);
        EXPECT_FALSE(HVS::get_file_list(dir, records)) << dir;
        EXPECT_EQ(records.size(), 2u) << dir;
    }
}

TEST(Listing, RaisesAFileSystemErrorWhenTheFolderCannotBeExamined) {
    ScratchFolder scratch;
    fs::create_symlink("loop", scratch / "loop");
    std::vector<File> records;
    EXPECT_THROW(HVS::get_file_list(scratch / "loop/x", records), fs::filesystem_error);
}

}  // namespace
