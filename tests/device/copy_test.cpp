#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <map>
#include <string>

#include "device/files/file_operations.h"
#include "device/shares/share_check.h"
#include "device/shares/shared_folder.h"
#include "tests/device/shared_folders.h"
#include "tests/support/file_modes.h"
#include "tests/support/file_size_limit.h"

namespace {

namespace fs = boost::filesystem;
using tree = std::map<std::string, std::string>;

using Copy = SharedFolders;

TEST_F(Copy, NumbersCopiesOfAFileInItsOwnFolder) {
    write_file(music + "/report.pdf", "pdf");
    EXPECT_EQ(HVS::copy_files({"report.pdf"}, music, music), 1);
    EXPECT_EQ(HVS::copy_files({"report.pdf"}, music, music + "/"), 1);
    EXPECT_EQ(tree_contents(music), (tree{
                                        {"report.pdf", "file: pdf"},
                                        {"report (1).pdf", "file: pdf"},
                                        {"report (2).pdf", "file: pdf"},
                                    }));
}

// What a copy or a transfer reads is opened only when it is a file of a share: a pipe would block
// the open, and a device or anything outside the shares must not be opened at all.
TEST_F(Copy, OpensForReadingOnlyAFileOfAShare) {
    write_file(music + "/a.txt", "a");
    write_file(outside + "/secret", "secret");
    ASSERT_EQ(::mkfifo((music + "/pipe").c_str(), 0600), 0);
    fs::create_symlink(outside + "/secret", music + "/leak");
    fs::create_symlink("/dev/null", music + "/device");
    const struct {
        const char* name;
        std::errc failure;  // errc{} for a file opened
    } rows[] = {
        {"a.txt", std::errc{}},
        {"pipe", std::errc::not_supported},
        {"device", std::errc::not_supported},
        {"leak", std::errc::permission_denied},
    };
    const HVS::unique_fd folder(::open(music.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.valid());
    HVS::share_check shares;
    for (const auto& row : rows) {
        const HVS::unique_fd reached(::openat(folder.get(), row.name, O_PATH | O_CLOEXEC));
        ASSERT_TRUE(reached.valid()) << row.name;
        struct stat status;
        std::error_code failure;
        const HVS::unique_fd file = HVS::open_shared_file(reached, shares, status, failure);
        if (row.failure == std::errc{}) {
            EXPECT_FALSE(failure) << row.name << ": " << failure.message();
            EXPECT_TRUE(file.valid()) << row.name;
        } else {
            EXPECT_EQ(failure, row.failure) << row.name << ": " << failure.message();
            EXPECT_FALSE(file.valid()) << row.name;
        }
    }
}

// Under the daemon's umask nothing narrows the modes the copy asks for.
TEST_F(Copy, GivesNoCopyWriteAccessForOthersButKeepsTheRestOfTheSourcesMode) {
    const daemon_umask open_mask;
    const struct {
        const char* name;
        mode_t source, copy;
    } rows[] = {{"open.txt", 0666, 0644}, {"script.sh", 0777, 0755}, {"private", 0600, 0600}};
    fs::create_directories(music + "/album/inner");
    ASSERT_EQ(chmod((music + "/album").c_str(), 0777), 0);
    for (const auto& row : rows) {
        write_file(music + "/album/" + row.name, "x");
        ASSERT_EQ(chmod((music + "/album/" + row.name).c_str(), row.source), 0);
    }
    ASSERT_EQ(HVS::copy_files({"album"}, music, photos), 1);
    EXPECT_EQ(permission_bits(photos + "/album"), 0755u);
    EXPECT_EQ(permission_bits(photos + "/album/inner"), 0755u);
    for (const auto& row : rows) {
        EXPECT_EQ(permission_bits(photos + "/album/" + row.name), row.copy) << row.name;
    }
}

TEST_F(Copy, CopiesATreeWithHiddenEntriesUnderAFreeName) {
    fs::create_directories(music + "/album/.hidden/deep");
    write_file(music + "/album/track", "t");
    write_file(music + "/album/.hidden/deep/.dot", "d");
    fs::create_symlink("track", music + "/album/inside_link");
    fs::create_directory(photos + "/album");

    count_share_listings();
    EXPECT_EQ(HVS::copy_files({"album", "missing"}, music, photos), 1);
    EXPECT_EQ(share_listings(), 1u);

    EXPECT_EQ(tree_contents(photos + "/album (1)"), (tree{
                                                        {".hidden", "folder"},
                                                        {".hidden/deep", "folder"},
                                                        {".hidden/deep/.dot", "file: d"},
                                                        {"inside_link", "file: t"},
                                                        {"track", "file: t"},
                                                    }));
    EXPECT_TRUE(fs::is_empty(photos + "/album"));
}

// A final "/" belongs to no name of its own: the folder before it is copied, and nothing beside it.
TEST_F(Copy, CopiesAFolderNamedWithAFinalSlash) {
    fs::create_directory(music + "/album");
    write_file(music + "/album/track", "t");
    write_file(music + "/song", "s");
    EXPECT_EQ(HVS::copy_files({"album/"}, music, photos), 1);
    EXPECT_EQ(tree_contents(photos), (tree{{"album", "folder"}, {"album/track", "file: t"}}));
}

TEST_F(Copy, PassesOverAFolderCopiedIntoTheFolderThatHoldsIt) {
    fs::create_directory(music + "/album");
    EXPECT_EQ(HVS::copy_files({"album"}, music, music), 1);
    EXPECT_EQ(tree_contents(music), (tree{{"album", "folder"}}));
}

TEST_F(Copy, CopiesAFolderIntoASiblingWhoseNameBeginsTheSame) {
    fs::create_directories(music + "/a");
    write_file(music + "/a/x", "x");
    fs::create_directories(music + "/ab");
    EXPECT_EQ(HVS::copy_files({"a"}, music, music + "/ab"), 1);
    EXPECT_EQ(read_file(music + "/ab/a/x"), "x");
}

TEST_F(Copy, NeverCopiesAFolderIntoItsOwnSubtreeWhateverTheSpelling) {
    fs::create_directories(music + "/a/sub");
    write_file(music + "/a/x", "x");
    fs::create_symlink(music + "/a", music + "/to_a");
    const auto before = tree_contents(music + "/a");
    for (const std::string& into :
         {music + "/a/sub", music + "/a/sub/../sub/", music + "/to_a/sub", music + "/a/../a/sub"}) {
        EXPECT_EQ(HVS::copy_files({"a"}, music, into), 0) << into;
        EXPECT_EQ(HVS::copy_files({"to_a"}, music, into), 0) << into;
    }
    EXPECT_EQ(tree_contents(music + "/a"), before);
}

TEST_F(Copy, LeavesOutLinksOutOfTheSharesLoopsAndPipesButCopiesTheRest) {
    fs::create_directories(music + "/album/inner");
    write_file(music + "/album/track", "t");
    write_file(outside + "/secret", "secret");
    fs::create_symlink(outside + "/secret", music + "/album/secret");
    fs::create_symlink(outside, music + "/album/out");
    fs::create_symlink(music + "/album", music + "/album/inner/loop");
    ASSERT_EQ(::mkfifo((music + "/album/pipe").c_str(), 0600), 0);

    EXPECT_EQ(HVS::copy_files({"album"}, music, photos), 0);

    EXPECT_EQ(tree_contents(photos), (tree{
                                         {"album", "folder"},
                                         {"album/inner", "folder"},
                                         {"album/track", "file: t"},
                                     }));
}

TEST_F(Copy, RefusesToReadThroughALinkOutOfTheShares) {
    write_file(outside + "/secret", "secret");
    fs::create_symlink(outside + "/secret", music + "/secret");
    fs::create_symlink(outside, music + "/out");
    write_file(music + "/track", "t");
    EXPECT_EQ(HVS::copy_files({"secret"}, music, photos), 0);
    EXPECT_EQ(HVS::copy_files({"out"}, music, photos), 0);
    EXPECT_EQ(HVS::copy_files({"secret"}, music + "/out", photos), 0);
    EXPECT_EQ(HVS::copy_files({"track"}, music, music + "/out"), 0);
    EXPECT_TRUE(fs::is_empty(photos));
    EXPECT_EQ(tree_contents(outside), (tree{{"secret", "file: secret"}}));
}

TEST_F(Copy, GivesZeroAndLeavesNoPartialFileWhenAFileCannotBeCopied) {
    write_file(music + "/big", random_bytes(1 << 20));
    write_file(music + "/small", "s");
    EXPECT_TRUE(run_with_file_size_limit(64 << 10, [&] {
        return HVS::copy_files({"big", "small"}, music, photos) == 0;
    }));
    EXPECT_EQ(tree_contents(photos), (tree{{"small", "file: s"}}));
}

TEST_F(Copy, GivesMinusOneForAMissingFolder) {
    EXPECT_EQ(HVS::copy_files({}, music, photos), 1);
    EXPECT_EQ(HVS::copy_files({}, music + "/missing", photos), -1);
    EXPECT_EQ(HVS::copy_files({}, music, photos + "/missing"), -1);
}

}  // namespace
