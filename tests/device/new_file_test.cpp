#include "device/files/new_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/device/shared_folders.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = boost::filesystem;

TEST(NewFile, IsRefusedWhereAnythingIsAndTouchesNothingThere) {
    ScratchFolder scratch;
    write_file(scratch / "file", "kept");
    fs::create_directory(scratch / "folder");
    fs::create_symlink(scratch / "nowhere", scratch / "dangling");
    fs::create_symlink(scratch / "file", scratch / "link");
    for (const char* taken : {"file", "folder", "dangling", "link"}) {
        std::error_code failure;
        EXPECT_FALSE(HVS::create_new_file(scratch / taken, 0644, failure).valid()) << taken;
        EXPECT_EQ(failure, std::errc::file_exists) << taken;
    }
    EXPECT_EQ(read_file(scratch / "file"), "kept");
    EXPECT_FALSE(fs::exists(scratch / "nowhere"));

    using namespace std::string_literals;
    std::error_code failure;
    EXPECT_FALSE(HVS::create_new_file(scratch / "new\0/../file"s, 0644, failure).valid());
    EXPECT_EQ(failure, std::errc::invalid_argument);
    EXPECT_FALSE(fs::exists(scratch / "new"));
}

using NewFileInShare = SharedFolders;

TEST_F(NewFileInShare, GivesConcurrentCreatorsOfOneNameEachAFileOfItsOwn) {
    write_file(music + "/photo.jpg", "first");
    constexpr int creators = 16;
    std::mutex lock;
    std::set<std::string> names;
    std::vector<std::thread> threads;
    for (int i = 0; i < creators; ++i) {
        threads.emplace_back([&, i] {
            std::error_code failure;
            HVS::share_check shares;  // one operation's, on its own thread
            HVS::new_file made =
                HVS::create_file_in_share(music + "/photo.jpg", true, 0644, shares, failure);
            ASSERT_FALSE(failure);
            const std::string mark = std::to_string(i);
            ASSERT_EQ(::write(made.fd.get(), mark.data(), mark.size()), ssize_t(mark.size()));
            ASSERT_EQ(made.fd.close(), 0);
            std::lock_guard<std::mutex> hold(lock);
            names.insert(made.path.filename().string());
        });
    }
    for (std::thread& thread : threads) thread.join();

    ASSERT_EQ(names.size(), size_t(creators));
    for (int n = 1; n <= creators; ++n) {
        EXPECT_EQ(names.count("photo (" + std::to_string(n) + ").jpg"), 1u) << n;
    }
    EXPECT_EQ(read_file(music + "/photo.jpg"), "first");
}

}  // namespace
