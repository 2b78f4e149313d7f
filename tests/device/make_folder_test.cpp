#include <fcntl.h>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>

#include "core/unique_fd.h"
#include "device/files/file_operations.h"
#include "device/files/new_folder.h"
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

// The door that every folder goes through makes one plain name in the folder it is given, and
// nothing for a name that would reach past it.
TEST_F(MakeFolder, MakesOnlyAPlainNameInTheOpenedFolder) {
    const HVS::unique_fd folder(::open(music.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.valid());
    fs::create_directory(music + "/album");
    for (const char* name : {"", ".", "..", "album/inner", "../new"}) {
        std::error_code failure;
        EXPECT_FALSE(HVS::create_new_folder_at(folder.get(), name, failure)) << name;
        EXPECT_EQ(failure, std::errc::invalid_argument) << name;
    }
    EXPECT_TRUE(fs::is_empty(music + "/album"));
    EXPECT_FALSE(fs::exists(volume + "/new"));
    std::error_code failure;
    EXPECT_TRUE(HVS::create_new_folder_at(folder.get(), "new", failure));
    EXPECT_FALSE(failure);
}

}  // namespace
