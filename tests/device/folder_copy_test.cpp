#include "device/files/folder_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>

#include "device/shares/shared_folder.h"
#include "tests/device/shared_folders.h"

namespace {

namespace fs = boost::filesystem;

using FolderInItself = SharedFolders;

TEST_F(FolderInItself, ComparesWhereBothPathsLeadByWholeElements) {
    fs::create_directories(music + "/a/sub");
    fs::create_directories(music + "/ab");
    fs::create_symlink(music + "/a", music + "/to_a");
    const struct {
        std::string a;
        std::string b;
        bool inside;
    } rows[] = {
        {music + "/a", music + "/a", true},
        {music + "/a", music + "/a/sub/new", true},
        {music + "/a", music + "/ab/a", false},
        {music + "/ab", music + "/a", false},
        {music + "/a", music + "/to_a/sub", true},
        {music + "/to_a", music + "/a/new", true},
        {music + "/a", music + "/missing/../a/sub", true},
        {music + "/a", music + "/missing/../to_a/x", true},
        {music + "/a/sub", music + "/a", false},
    };
    for (const auto& row : rows) EXPECT_EQ(HVS::is_subfolder(row.a, row.b), row.inside) << row.b;
}

using FolderCopy = SharedFolders;

TEST_F(FolderCopy, MakesNothingWhereTheDestinationLiesOutsideTheShares) {
    fs::create_directories(music + "/album/inner");
    write_file(music + "/album/inner/x", "x");
    HVS::share_check shares;
    std::error_code failure;
    const HVS::unique_fd source = HVS::open_shared_folder(music + "/album", shares, failure);
    ASSERT_TRUE(source.valid()) << failure.message();
    const HVS::unique_fd into(::open(outside.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(into.valid());
    const auto result =
        HVS::copy_open_folder(source.get(), music + "/album", into.get(), outside + "/album",
                              HVS::durability::when_the_system_writes, shares);
    EXPECT_FALSE(result.walked);
    EXPECT_EQ(result.failed, 1);
    EXPECT_TRUE(fs::is_empty(outside));
}

}  // namespace
