#include "device/paths/reached_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

namespace fs = boost::filesystem;

// A scratch tree:  share/{sub/, file, out -> ../outside, rel -> sub, deep -> ../other/deep/sub,
// dangling -> ../outside/new, loop_a <-> loop_b}  outside/  other/deep/sub/
class ReachedPath : public testing::Test {
  protected:
    void SetUp() override {
        std::string scratch = testing::TempDir() + "reached_path_XXXXXX";
        ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
        root = fs::canonical(scratch).string();
        fs::create_directories(root + "/share/sub");
        fs::create_directories(root + "/outside");
        fs::create_directories(root + "/other/deep/sub");
        std::ofstream(root + "/share/file") << "x";
        fs::create_symlink("../outside", root + "/share/out");
        fs::create_symlink("sub", root + "/share/rel");
        fs::create_symlink(root + "/other/deep/sub", root + "/share/deep");
        fs::create_symlink("../outside/new", root + "/share/dangling");
        fs::create_symlink("loop_b", root + "/share/loop_a");
        fs::create_symlink("loop_a", root + "/share/loop_b");
    }
    void TearDown() override { fs::remove_all(root); }

    std::string root;
};

TEST_F(ReachedPath, FollowsEveryLinkAsTheSystemWould) {
    const struct {
        const char* path;
        const char* expected;
    } rows[] = {
        {"/share/sub", "/share/sub"},
        {"/share//sub/./", "/share/sub"},
        {"/share/out", "/outside"},
        {"/share/out/x", "/outside/x"},
        {"/share/rel/x", "/share/sub/x"},
        {"/share/dangling", "/outside/new"},
        {"/share/deep/../y", "/other/deep/y"},
        {"/share/missing/../out/x", "/outside/x"},
        {"/share/new/folder/file", "/share/new/folder/file"},
        {"/share/file/below", "/share/file/below"},
        {"/share/sub/../../outside", "/outside"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(HVS::reached_path(root + row.path), root + row.expected) << row.path;
    }
}

TEST_F(ReachedPath, GoesNoHigherThanTheRoot) {
    EXPECT_EQ(HVS::reached_path("/../../"), "/");
    EXPECT_EQ(HVS::reached_path("/.." + root + "/share/out"), root + "/outside");
}

TEST_F(ReachedPath, RefusesLinkLoopsAndNulBytes) {
    EXPECT_EQ(HVS::reached_path(root + "/share/loop_a"), std::nullopt);
    EXPECT_EQ(HVS::reached_path(root + "/share/loop_a/x"), std::nullopt);
    EXPECT_EQ(HVS::reached_path(root + std::string("/outside\0/../share/sub", 22)), std::nullopt);
}

}  // namespace
