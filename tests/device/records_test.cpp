/*
 * Checks two small value types: the letter that a file type maps to, and that changing a copied
 * share leaves its source alone at every level of nesting.
 */
#include "device/records.h"

#include <gtest/gtest.h>

namespace {

TEST(FileType, NamesOnlyFilesAndFolders) {
    const struct {
        int type;
        const char* expected;
    } rows[] = {{1, "f"}, {2, "d"}, {0, ""}, {3, ""}, {-1, ""}, {1000, ""}};
    // Numbers that name neither a file nor a folder are cast in as well, and have to give an empty
    // string.
    for (const auto& row : rows) {
        EXPECT_EQ(HVS::File::get_type(static_cast<HVS::File::Type>(row.type)), row.expected)
            << row.type;
    }
}

TEST(ShareRecord, CopyIsIndependentOfItsSource) {
    HVS::shares::protocol cifs;
    cifs.name = "cifs";
    cifs.users.push_back({"101", "ReadWrite", "alice"});
    cifs.properties["Default_Access"] = "ReadOnly";
    HVS::shares::share original;
    original.name = "music";
    original.properties["Share_Name"] = "music";
    // The same protocol goes in twice, so the copy can lose the properties of its first entry and
    // the users of its last, and each loss is checked apart.
    original.protocols = {cifs, cifs};

    HVS::shares::share copy = original;
    copy.name = "video";
    copy.properties["Share_Name"] = "video";
    copy.protocols.front().users.front().access = "ReadOnly";
    copy.protocols.front().properties.clear();
    copy.protocols.back().users.clear();

    EXPECT_EQ(original.name, "music");
    EXPECT_EQ(original.properties.at("Share_Name"), "music");
    EXPECT_EQ(original.protocols.front().users.front().access, "ReadWrite");
    EXPECT_EQ(original.protocols.front().properties.at("Default_Access"), "ReadOnly");
    EXPECT_EQ(original.protocols.back().users.size(), 1u);
}

}  // namespace
