#include "device/file_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <string>

#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/other_file_system.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = boost::filesystem;
using HVS::durability;
using HVS::target_name;

class FileCopy : public testing::Test {
  protected:
    // The target folders: one beside the source, one on another file system when there is one.
    std::vector<std::string> target_folders() {
        std::vector<std::string> folders{scratch / "same"};
        fs::create_directory(folders.front());
        if (other.is_apart_from(scratch.path())) folders.push_back(other.path());
        return folders;
    }
    ScratchFolder scratch;
    OtherFileSystemFolder other;
};

TEST_F(FileCopy, CopiesEveryByteWithinAndBetweenFileSystems) {
    const std::size_t sizes[] = {0, 1, (std::size_t{3} << 20) + 7};
    for (const std::string& folder : target_folders()) {
        for (const std::size_t size : sizes) {
            const std::string content = random_bytes(size, static_cast<unsigned>(size));
            const std::string name = std::to_string(size);
            write_file(scratch / name, content);
            ::chmod((scratch / name).c_str(), 0640);
            const auto copied = HVS::copy_regular_file(scratch / name, folder + "/" + name,
                                                       target_name::exact, durability::on_disk);
            ASSERT_FALSE(copied.failure)
                << folder << " " << size << ": " << copied.failure.message();
            EXPECT_EQ(copied.target.string(), folder + "/" + name);
            EXPECT_EQ(read_file(folder + "/" + name), content) << folder << " " << size;
            EXPECT_EQ(fs::status(folder + "/" + name).permissions(), fs::perms(0640));
        }
    }
}

TEST_F(FileCopy, NeverReplacesATakenTarget) {
    write_file(scratch / "a.txt", "new");
    write_file(scratch / "b.txt", "kept");
    const auto refused = HVS::copy_regular_file(scratch / "a.txt", scratch / "b.txt",
                                                target_name::exact, durability::on_disk);
    EXPECT_EQ(refused.failure, std::errc::file_exists);
    EXPECT_EQ(read_file(scratch / "b.txt"), "kept");

    const auto renamed = HVS::copy_regular_file(scratch / "a.txt", scratch / "b.txt",
                                                target_name::first_free, durability::on_disk);
    EXPECT_FALSE(renamed.failure);
    EXPECT_EQ(renamed.target.string(), scratch / "b (1).txt");
    EXPECT_EQ(read_file(scratch / "b (1).txt"), "new");
}

TEST_F(FileCopy, NeverOpensAPipe) {
    ASSERT_EQ(::mkfifo((scratch / "pipe").c_str(), 0600), 0);
    const auto copied = HVS::copy_regular_file(scratch / "pipe", scratch / "copy",
                                               target_name::exact, durability::on_disk);
    EXPECT_EQ(copied.failure, std::errc::not_supported);
    EXPECT_FALSE(fs::exists(scratch / "copy"));
}

TEST_F(FileCopy, LeavesNoPartialFileWhenTheTargetCannotTakeIt) {
    const std::string content = random_bytes(std::size_t{1} << 20);
    write_file(scratch / "big", content);
    for (const std::string& folder : target_folders()) {
        const std::string target = folder + "/big";
        EXPECT_TRUE(run_with_file_size_limit(64 << 10, [&] {
            const auto copied = HVS::copy_regular_file(scratch / "big", target, target_name::exact,
                                                       durability::on_disk);
            return copied.failure == std::errc::file_too_large;
        })) << folder;
        EXPECT_FALSE(fs::exists(target)) << folder;
        EXPECT_EQ(read_file(scratch / "big"), content);
    }
}

}  // namespace
