#include "device/paths/entry_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Join, PutsOneSeparatorBetweenFolderAndName) {
    const struct {
        const char* folder;
        const char* name;
        const char* expected;
    } rows[] = {
        {"/v/s", "a", "/v/s/a"}, {"/v/s/", "a", "/v/s/a"}, {"/v/s", "/a", "/v/s/a"},
        {"", "a", "a"},          {"/v/s", "", "/v/s"},     {"/v/s", "a/b", "/v/s/a/b"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(HVS::join(row.folder, row.name).string(), row.expected) << row.name;
    }
}

TEST(ParentAndName, ComeFromTheLastElementOnceFinalSlashesAreDropped) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } rows[] = {
        {"/v/s/a", "/v/s", "a"},
        {"/v/s/a/", "/v/s", "a"},
        {"/v/s/a//", "/v/s", "a"},
        {"/a", "/", "a"},
        {"a", ".", "a"},
        {"a/b", "a", "b"},
        {"/", "/", ""},
        {"//", "/", ""},
        {"", ".", ""},
        {"/v/s/..", "/v/s", ".."},
        {"/v/.", "/v", "."},
        {"/v//a", "/v/", "a"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(HVS::parent_of(row.path), row.folder) << row.path;
        EXPECT_EQ(HVS::entry_name(row.path), row.name) << row.path;
    }
}

TEST(EntryName, IsRefusedWhenItComesOutAtOrAboveItsFolder) {
    using namespace std::string_literals;
    const struct {
        std::string name;
        bool refused;
    } rows[] = {
        {"", true},     {".", true},         {"./", true},       {"x/..", true},    {"..", true},
        {"../y", true}, {"a/../../b", true}, {"/", true},        {"a\0b"s, true},   {"a", false},
        {"a/b", false}, {"a/../b", false},   {".hidden", false}, {"..data", false}, {"/a", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(!HVS::entry_of("/v/s", row.name).has_value(), row.refused) << row.name;
    }
    EXPECT_FALSE(HVS::entry_of("/v/s\0/x"s, "a").has_value());
}

}  // namespace
