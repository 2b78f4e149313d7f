#include "device/files/placeholder_claims.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <ctime>
#include <string>

#include "core/unique_fd.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = boost::filesystem;

void set_modified(const std::string& path, std::time_t when) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A claim whose maker is gone, as one of another boot is: only what it claims is judged.
TEST(PlaceholderClaim, RemovesOnlyTheEmptyPlaceholderMadeRightAfterIt) {
    const std::time_t claimed_at = std::time(nullptr) - 3600;
    const struct {
        const char* what;
        const char* content;  // nullptr for a folder
        long made_after;      // seconds after the claim
        bool renamed_over;    // the claimed entry itself, renamed into place before the kill
        bool removed;
    } rows[] = {
        {"the placeholder", "", 0, false, true},
        {"the placeholder, a folder", nullptr, 1, false, true},
        {"an empty file made long after", "", 600, false, false},
        {"an empty file made before", "", -5, false, false},
        {"a file with content", "x", 0, false, false},
        {"the entry renamed over the placeholder", "", 0, true, false},
    };
    for (const auto& row : rows) {
        ScratchFolder scratch;
        const std::string made = scratch / "song.bin";
        if (row.content) {
            write_file(made, row.content);
        } else {
            fs::create_directory(made);
        }
        struct stat status;
        ASSERT_EQ(::stat(made.c_str(), &status), 0);
        const unsigned long inode = row.renamed_over ? status.st_ino : status.st_ino + 1;
        const std::string claim =
            ".qvagent-claim-00000000-1-1-abcdef." + std::to_string(inode) + ".song.bin";
        write_file(scratch / claim, "");
        set_modified(scratch / claim, claimed_at);
        set_modified(made, claimed_at + row.made_after);

        const HVS::unique_fd folder(
            ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        EXPECT_TRUE(HVS::remove_stale_claim(folder.get(), claim, scratch.path())) << row.what;
        EXPECT_EQ(fs::exists(made), !row.removed) << row.what;
        EXPECT_FALSE(fs::exists(scratch / claim)) << row.what;
    }
}

TEST(PlaceholderClaim, LeavesEveryOtherNameAlone) {
    ScratchFolder scratch;
    write_file(scratch / "song.bin", "");
    const HVS::unique_fd folder(::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const char* name : {"song.bin", ".qvagent-00000000-1-1-abcdef.song.bin",
                             ".qvagent-claim-00000000-1-1-abcdef.song.bin"}) {
        write_file(scratch / name, "");
        EXPECT_FALSE(HVS::remove_stale_claim(folder.get(), name, scratch.path())) << name;
        EXPECT_TRUE(fs::exists(scratch / name)) << name;
    }
    EXPECT_TRUE(fs::exists(scratch / "song.bin"));
}

}  // namespace
