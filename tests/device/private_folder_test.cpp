#include "device/files/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <string>

#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = boost::filesystem;

TEST(PrivateFolder, OpensOnlyAFolderOfItsOwnThatNobodyElseMayWrite) {
    ScratchFolder scratch;
    for (const char* name : {"own", "group_writable", "others_writable"}) {
        ASSERT_EQ(HVS::make_private_folder(scratch / name), std::error_code()) << name;
    }
    ASSERT_EQ(chmod((scratch / "group_writable").c_str(), 0770), 0);
    ASSERT_EQ(chmod((scratch / "others_writable").c_str(), 0703), 0);
    fs::create_symlink(scratch / "own", scratch / "link");
    write_file(scratch / "file", "");
    const struct {
        const char* name;
        std::errc failure;
        const char* refusal;
    } rows[] = {
        {"group_writable", std::errc::permission_denied, "others may write it"},
        {"others_writable", std::errc::permission_denied, "others may write it"},
        {"link", std::errc::too_many_symbolic_link_levels, "it is a link"},
        {"file", std::errc::not_a_directory, nullptr},
        {"missing", std::errc::no_such_file_or_directory, nullptr},
    };
    for (const auto& row : rows) {
        const HVS::private_folder opened = HVS::open_private_folder(scratch / row.name);
        EXPECT_FALSE(opened.fd.valid()) << row.name;
        EXPECT_EQ(opened.failure, row.failure) << row.name;
        EXPECT_STREQ(opened.refusal, row.refusal) << row.name;
    }
    const HVS::private_folder own = HVS::open_private_folder(scratch / "own");
    ASSERT_TRUE(own.fd.valid()) << own.failure.message();
    EXPECT_FALSE(own.failure);
    EXPECT_EQ(own.refusal, nullptr);
    struct stat status {};
    ASSERT_EQ(fstat(own.fd.get(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    // What is there already is left for the opening to judge.
    EXPECT_EQ(HVS::make_private_folder(scratch / "link"), std::error_code());
    EXPECT_TRUE(fs::is_symlink(scratch / "link"));
    EXPECT_EQ(HVS::make_private_folder(scratch / "missing/deeper"),
              std::errc::no_such_file_or_directory);
}

TEST(PrivateFolder, ReadsAWholeFileButNeverThroughALink) {
    ScratchFolder scratch;
    const std::string large(10000, 'x');
    write_file(scratch / "file", "line one\nline two\n" + large);
    fs::create_symlink(scratch / "file", scratch / "link");
    fs::create_directory(scratch / "folder");
    const HVS::private_folder folder = HVS::open_private_folder(scratch.path());
    ASSERT_TRUE(folder.fd.valid()) << folder.failure.message();

    std::string text;
    EXPECT_EQ(HVS::read_private_file(folder.fd.get(), "file", text), std::error_code());
    EXPECT_EQ(text, "line one\nline two\n" + large);
    const struct {
        const char* name;
        std::errc failure;
    } rows[] = {
        {"link", std::errc::too_many_symbolic_link_levels},
        {"folder", std::errc::is_a_directory},
        {"missing", std::errc::no_such_file_or_directory},
    };
    for (const auto& row : rows) {
        std::string unread;
        EXPECT_EQ(HVS::read_private_file(folder.fd.get(), row.name, unread), row.failure)
            << row.name;
        EXPECT_EQ(unread, "") << row.name;
    }
}

}  // namespace
