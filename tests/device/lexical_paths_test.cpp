#include "device/paths/lexical_paths.h"

#include <gtest/gtest.h>

namespace {

TEST(LexicalPath, ResolvesDotsWithoutPassingTheFirstElement) {
    const struct {
        const char* path;
        const char* expected;
    } rows[] = {
        {"/mnt/sda1/music/./a/../b", "/mnt/sda1/music/b"},
        {"/mnt/sda1/music/", "/mnt/sda1/music"},
        {"/mnt//sda1/music", "/mnt/sda1/music"},
        {"/", "/"},
        {"//", "/"},
        {"/../mnt/sda1", "/"},
        {"/a/../../etc/passwd", "/"},
        {"/mnt/sda1/music/../../../etc/passwd", "/etc/passwd"},
        {"a/../b", "a"},
        {"a/b/", "a/b"},
        {"", ""},
        {".", ""},
        {"..", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(HVS::lexically_normal_path(row.path), row.expected) << row.path;
}

TEST(LexicalPath, ShareFolderHoldsItselfAndWhatLiesBelowByWholeElements) {
    const struct {
        const char* share;
        const char* path;
        bool held;
    } rows[] = {
        {"/mnt/sda1/music", "/mnt/sda1/music", true},
        {"/mnt/sda1/music", "/mnt/sda1/music/x/y.txt", true},
        {"/mnt/sda1/music", "/mnt/sda1/musicbox/y.txt", false},
        {"/mnt/sda1/music", "/mnt/sda1", false},
        {"/mnt/sda1/music", "/tmp/mnt/sda1/music", false},
        {"/mnt/sda1/music/", "/mnt/sda1/music", true},
        {"/mnt/sda1/music/", "/mnt/sda1/music/x", true},
        {"/mnt/sda1/music/", "/mnt/sda1/musicbox", false},
        {"/", "/etc/passwd", true},
        {"", "/mnt/sda1/music", false},
        {"", "", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(HVS::share_folder_holds(row.share, row.path), row.held)
            << row.share << " holding " << row.path;
    }
}

}  // namespace
