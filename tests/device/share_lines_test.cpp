/*
 * Feeds listing text to parse_share_lines and checks the id, name, local path and access list of
 * the records that come back. The table cases settle which list belongs to which share and where
 * reading stops. A share without a list of its own gives nullopt and does not borrow the next one.
 */
#include "device/shares/share_lines.h"

#include <gtest/gtest.h>

namespace {

using HVS::shares::parse_share_lines;

TEST(ShareLines, ReadsNumberNamePathAndAccessList) {
    const auto lines = parse_share_lines(
        "1 0 0 \"music\" \"C:\\music\" cifs:(alice,bob,everyone:alice,everyone),\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].id, "1");
    EXPECT_EQ(lines[0].name, "music");
    EXPECT_EQ(lines[0].local_path, "C:\\music");
    // The list is the bare text between the parentheses, with its colon; splitting it into readers
    // and writers is left to later code.
    EXPECT_EQ(lines[0].access_list, "alice,bob,everyone:alice,everyone");
}

// names and lists run side by side, one element per share. The text in what becomes part of the
// test's name, so it must be unique and hold just letters, digits and underscores.
struct entries_case {
    const char* what;
    std::string output;
    std::vector<std::string> names;
    std::vector<std::optional<std::string>> lists;
};

class ShareEntries : public testing::TestWithParam<entries_case> {};

TEST_P(ShareEntries, GiveEachShareOnlyTheListOfItsOwnEntry) {
    std::vector<std::string> names;
    std::vector<std::optional<std::string>> lists;
    for (const auto& line : parse_share_lines(GetParam().output)) {
        names.push_back(line.name);
        lists.push_back(line.access_list);
    }
    EXPECT_EQ(names, GetParam().names);
    EXPECT_EQ(lists, GetParam().lists);
}

// A list ends at "),". In end_sought_after_start the first ")," stands before "cifs:(" and must
// not count; the list of "a" then closes without a comma, so "a" has none and the search stops
// short of "b". In empty_path_ends_the_listing the path of "c" starts with a space and reads as
// empty, which drops "c" and also the sound line "d" after it.
INSTANTIATE_TEST_SUITE_P(
    Listings, ShareEntries,
    testing::Values(entries_case{"later_list_not_taken",
                                 "1 0 0 \"open\" \"C:\\open\"\n"
                                 "2 0 0 \"closed\" \"C:\\closed\" cifs:(alice:alice),\n",
                                 {"open", "closed"},
                                 {std::nullopt, "alice:alice"}},
                    entries_case{"end_sought_after_start",
                                 "1 0 0 \"a\" \"C:\\a\" x), cifs:(bob:bob)\n"
                                 "2 0 0 \"b\" \"C:\\b\" cifs:(carol:),\n",
                                 {"a", "b"},
                                 {std::nullopt, "carol:"}},
                    entries_case{"list_on_a_following_line",
                                 "1 0 0 \"a\" \"C:\\a\"\n  cifs:(dan:dan), afp:(x:y),\n",
                                 {"a"},
                                 {"dan:dan"}},
                    entries_case{"empty_path_ends_the_listing",
                                 "1 0 0 \"a\" \"C:\\a\" cifs:(x:),\n"
                                 "2 0 0 \"b\" \"C:\\b\"\n"
                                 "3 0 0 \"c\" \" C:\\c\"\n"
                                 "4 0 0 \"d\" \"C:\\d\"\n",
                                 {"a", "b"},
                                 {"x:", std::nullopt}},
                    entries_case{"no_share_lines", "no shares here\n", {}, {}},
                    entries_case{"empty_output", "", {}, {}}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
