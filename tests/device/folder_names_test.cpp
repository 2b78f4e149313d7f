#include "device/files/folder_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/filesystem.hpp>

#include "core/unique_fd.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = boost::filesystem;

std::vector<std::string> sorted_names(int folder) {
    std::vector<std::string> names;
    EXPECT_EQ(HVS::list_names(folder, names), std::error_code());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FolderNames, ListsAFolderWholeEachTimeItsDescriptorIsListed) {
    ScratchFolder scratch;
    for (const char* name : {"a", "b", "c"}) write_file(scratch / name, "");
    const HVS::unique_fd folder(open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.valid());
    const std::vector<std::string> all = {"a", "b", "c"};
    EXPECT_EQ(sorted_names(folder.get()), all);
    EXPECT_EQ(sorted_names(folder.get()), all);
}

TEST(FolderNames, TellWhatStandsUnderANameWithoutFollowingIt) {
    ScratchFolder scratch;
    write_file(scratch / "file", "");
    fs::create_directory(scratch / "folder");
    fs::create_symlink(scratch / "file", scratch / "link");
    fs::create_symlink(scratch / "nowhere", scratch / "dangling");
    const HVS::unique_fd folder(open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.valid());
    const struct {
        const char* name;
        bool taken;
        bool plain_file;
    } rows[] = {
        {"file", true, true},      {"folder", true, false},   {"link", true, false},
        {"dangling", true, false}, {"missing", false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(HVS::is_taken_at(folder.get(), row.name), row.taken) << row.name;
        EXPECT_EQ(HVS::is_plain_file_at(folder.get(), row.name), row.plain_file) << row.name;
    }
    // A name that cannot be looked at is taken: nothing is made or removed on a guess.
    EXPECT_TRUE(HVS::is_taken_at(-1, "file"));
    EXPECT_FALSE(HVS::is_plain_file_at(-1, "file"));
}

}  // namespace
