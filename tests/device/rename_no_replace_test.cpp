/*
 * Checks renames that must refuse a taken name, with the function under test passed in as the
 * parameter so that both variants meet the same expectations. The fixture turns two paths into
 * opened parent folders plus bare names, the form these functions take. A separate test covers
 * link_into_place_at, which names a finished file by hard link and then drops its temporary name.
 */
#include "device/files/rename_no_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <boost/filesystem.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/unique_fd.h"
#include "tests/support/file_contents.h"
#include "tests/support/other_file_system.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = boost::filesystem;
using rename_function = std::error_code (*)(const HVS::place_in&, const HVS::place_in&);

// O_DIRECTORY makes the open fail on anything but a folder. The returned object owns the
// descriptor, so callers must keep it alive while they use the number.
HVS::unique_fd open_folder(const fs::path& path) {
    return HVS::unique_fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Every case runs against the atomic rename and against the fallback for file systems without it.
class NoReplaceRename : public testing::TestWithParam<rename_function> {
  protected:
    // Renames between the entries at two paths, each named in its folder as that was opened.
    std::error_code rename(const fs::path& from, const fs::path& to) {
        const HVS::unique_fd from_folder = open_folder(from.parent_path());
        const HVS::unique_fd to_folder = open_folder(to.parent_path());
        // A fatal assertion needs a function that returns void, so a failed open is recorded here
        // and the rename is still called.
        EXPECT_TRUE(from_folder.valid() && to_folder.valid());
        // Kept in variables because the places passed on hold bare c_str() pointers, which must
        // stay valid through the call.
        const std::string from_name = from.filename().string(), to_name = to.filename().string();
        return GetParam()({from_folder.get(), from_name.c_str()},
                          {to_folder.get(), to_name.c_str()});
    }
    ScratchFolder scratch;
};

INSTANTIATE_TEST_SUITE_P(Both, NoReplaceRename,
                         testing::Values(&HVS::rename_no_replace_at,
                                         &HVS::rename_over_placeholder_at),
                         [](const testing::TestParamInfo<rename_function>& info) {
                             return info.param == &HVS::rename_no_replace_at ? "Atomic"
                                                                             : "Placeholder";
                         });

TEST_P(NoReplaceRename, RenamesFilesFoldersAndLinksThemselves) {
    write_file(scratch / "file", "content");
    fs::create_directories(scratch / "folder/inner");
    write_file(scratch / "target", "target");
    // The target is relative, so the moved link must keep that text exactly and not have it
    // resolved to a full path.
    fs::create_symlink("target", scratch / "link");

    // An error_code converts to false when there is no error, so EXPECT_FALSE means that the
    // rename succeeded.
    EXPECT_FALSE(rename(scratch / "file", scratch / "file.renamed"));
    EXPECT_FALSE(rename(scratch / "folder", scratch / "folder.renamed"));
    EXPECT_FALSE(rename(scratch / "link", scratch / "link.renamed"));

    EXPECT_EQ(read_file(scratch / "file.renamed"), "content");
    EXPECT_TRUE(fs::is_directory(scratch / "folder.renamed/inner"));
    EXPECT_EQ(fs::read_symlink(scratch / "link.renamed").string(), "target");
    EXPECT_EQ(read_file(scratch / "target"), "target");
    for (const char* gone : {"file", "folder", "link"}) {
        // symlink_status looks at the entry itself, so a link left behind would count whether or
        // not its target exists.
        EXPECT_FALSE(fs::exists(fs::symlink_status(scratch / gone))) << gone;
    }
}

TEST_P(NoReplaceRename, RefusesEveryKindOfTakenNameAndChangesNothing) {
    write_file(scratch / "source", "source");
    fs::create_directory(scratch / "source_folder");
    write_file(scratch / "taken_file", "kept");
    fs::create_directory(scratch / "taken_folder");
    // A check that follows links would take this name for free, since the link leads nowhere. The
    // entry is still there and has to be kept.
    fs::create_symlink(scratch / "nowhere", scratch / "dangling");
    for (const char* from : {"source", "source_folder"}) {
        for (const char* to : {"taken_file", "taken_folder", "dangling"}) {
            // A plain rename() would quietly replace some of these: a file takes the place of a
            // file or a link, and a folder that of an empty folder.
            EXPECT_EQ(rename(scratch / from, scratch / to), std::errc::file_exists)
                << from << " -> " << to;
        }
    }
    EXPECT_EQ(read_file(scratch / "source"), "source");
    EXPECT_TRUE(fs::is_directory(scratch / "source_folder"));
    EXPECT_EQ(read_file(scratch / "taken_file"), "kept");
    EXPECT_TRUE(fs::is_empty(scratch / "taken_folder"));
    // Nothing may have been created through the dangling link either.
    EXPECT_FALSE(fs::exists(scratch / "nowhere"));
}

TEST_P(NoReplaceRename, FailsBetweenFileSystemsLeavingBothUntouched) {
    OtherFileSystemFolder other;
    if (!other.is_apart_from(scratch.path())) GTEST_SKIP() << "/dev/shm is not another file system";
    write_file(scratch / "file", "content");
    fs::create_directory(scratch / "folder");

    EXPECT_EQ(rename(scratch / "file", other / "file"), std::errc::cross_device_link);
    EXPECT_EQ(rename(scratch / "folder", other / "folder"), std::errc::cross_device_link);

    EXPECT_EQ(read_file(scratch / "file"), "content");
    EXPECT_TRUE(fs::is_directory(scratch / "folder"));
    // A function that puts anything under the new name before it renames has to take it away again
    // on this failure.
    EXPECT_TRUE(fs::is_empty(other.path()));
}

TEST_P(NoReplaceRename, LetsOneOfManyConcurrentRenamesOntoOneNameWin) {
    constexpr int renamers = 16;
    for (int i = 0; i < renamers; ++i) write_file(scratch / std::to_string(i), std::to_string(i));
    std::atomic<int> won{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < renamers; ++i) {
        // i is captured by value because the loop changes it while threads run. The rest is shared
        // by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            const std::error_code failure = rename(scratch / std::to_string(i), scratch / "target");
            ++(failure ? refused : won);
            EXPECT_TRUE(!failure || failure == std::errc::file_exists) << failure.message();
        });
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(won, 1);
    EXPECT_EQ(refused, renamers - 1);
    std::vector<std::string> moved;
    for (int i = 0; i < renamers; ++i) {
        if (!fs::exists(scratch / std::to_string(i))) moved.push_back(std::to_string(i));
    }
    ASSERT_EQ(moved.size(), 1u);
    // File i holds the text i, so the target's content tells who won: if "7" is the name that is
    // gone, the target must read "7".
    EXPECT_EQ(read_file(scratch / "target"), moved.front());
}

// Where the file system has no atomic no-replace rename, a finished copy gets its name as a hard
// link: the name stands for the whole file from its first moment, and nothing there is replaced.
TEST(FileIntoPlace, ByAHardLinkNamesTheWholeFileAndReplacesNothing) {
    ScratchFolder scratch;
    const std::string from = scratch / ".copy.tmp";
    write_file(from, "whole");
    write_file(scratch / "taken", "kept");
    fs::create_symlink(scratch / "nowhere", scratch / "dangling");
    for (const std::string& taken : {scratch / "taken", scratch / "dangling"}) {
        // AT_FDCWD lets a path stand where the other tests pass an opened folder and a name. Both
        // refusals must leave the source in place, as the successful call below uses it again.
        EXPECT_EQ(HVS::link_into_place_at({AT_FDCWD, from.c_str()}, {AT_FDCWD, taken.c_str()}),
                  std::errc::file_exists)
            << taken;
    }
    EXPECT_EQ(read_file(scratch / "taken"), "kept");
    EXPECT_TRUE(fs::is_symlink(scratch / "dangling"));

    const std::string to = scratch / "copy";
    EXPECT_FALSE(HVS::link_into_place_at({AT_FDCWD, from.c_str()}, {AT_FDCWD, to.c_str()}));
    EXPECT_EQ(read_file(to), "whole");
    // A hard link adds a second name to the same file, so the temporary one has to be removed as a
    // step of its own.
    EXPECT_FALSE(fs::exists(from));
}

}  // namespace
