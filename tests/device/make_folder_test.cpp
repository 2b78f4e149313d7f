#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>

#include "device/file_operations.h"
#include "tests/device/shared_folders.h"
#include "tests/support/file_modes.h"

namespace {

namespace fs = boost::filesystem;

using MakeFolder = SharedFolders;

TEST_F(MakeFolder, MakesOneFolderOnceInsideTheShares) {
    EXPECT_TRUE(HVS::create_directory(music + "/new"));
    EXPECT_TRUE(fs::is_directory(music + "/new"));
    EXPECT_FALSE(HVS::create_directory(music + "/new"));
    EXPECT_THROW(HVS::create_directory(music + "/missing/new"), fs::filesystem_error);
    write_file(music + "/file", "x");
    EXPECT_THROW(HVS::create_directory(music + "/file"), fs::filesystem_error);
}

TEST_F(MakeFolder, MakesAFolderThatOnlyItsOwnerMayWriteInUnderTheDaemonsUmask) {
    const daemon_umask open_mask;
    ASSERT_TRUE(HVS::create_directory(music + "/new"));
    EXPECT_EQ(permission_bits(music + "/new"), 0755u);
}

TEST_F(MakeFolder, MakesNothingOutsideTheShares) {
    using namespace std::string_literals;
    fs::create_symlink(outside, music + "/out");
    for (const std::string& path : {outside + "/new", music + "/../new", music + "/out/new",
                                    music + "/new\0/../../../outside/x"s, music + "/new\0x"s}) {
        EXPECT_FALSE(HVS::create_directory(path)) << path;
    }
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(music + "/new"));
    EXPECT_FALSE(fs::exists(volume + "/new"));
}

}  // namespace
