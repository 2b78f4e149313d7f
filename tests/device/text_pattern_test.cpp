#include "device/tools/text_pattern.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using HVS::text_pattern;

// The patterns that read tool output, and a few more of the syntax they use.
const char* const patterns[] = {
    R"re(([0-9]*)\s*([0-9]*)\s*([0-9]*)\s*"([\w_-]*)"\s*"(\S*)"?)re",
    R"(([\w\d//]+)\s+(\d+)\s+(\d+)\s+(\d+)\s+\d+%\s+([\w\d//]+))",
    R"(([0-9]*)\s+([0-9]*)\s+([0-9]*)\s+)",
    R"(([\d]+)\s+([\w\d\/_ -]+)\s+[\d\w -_]*\s+[\d\w -_]*\s+([\w\:\\\w\d\-_\(\)]+)\s+([\w\d\/_]+)\s+)",
    R"(([A-F0-9]{3}))",
    R"(^([a-zA-Z0-9\@._-]+)\s+(\S*)\s+([\w0-9]*)\s+?)",
    R"(^(\*email_invite\*)\s+(\S*)\s+([\w0-9]*)\s+?)",
    R"(inet addr:([0-9.]+)\s+Bcast:[0-9.]+\s+Mask:([0-9.]+)\s+)",
    R"((a+?)(b*?)(a*)([^a\d]?)(\W+)(\D)?)",
    R"((x(y)?)+z)",
};

// What a backtracking matcher finds, as offsets, -1 for a group that took no part.
std::vector<std::ptrdiff_t> expected_spans(const boost::regex& pattern, const std::string& text) {
    boost::smatch match;
    if (!boost::regex_search(text, match, pattern)) return {};
    std::vector<std::ptrdiff_t> spans;
    for (std::size_t group = 0; group < match.size(); ++group) {
        spans.push_back(match[group].matched ? match.position(group) : -1);
        spans.push_back(match[group].matched ? match.length(group) : -1);
    }
    return spans;
}

std::vector<std::ptrdiff_t> found_spans(const text_pattern& pattern, const std::string& text) {
    const auto match = pattern.search(text);
    if (!match) return {};
    std::vector<std::ptrdiff_t> spans;
    for (const auto& group : match->groups) {
        spans.push_back(group.data() ? group.data() - text.data() : -1);
        spans.push_back(group.data() ? static_cast<std::ptrdiff_t>(group.size()) : -1);
    }
    return spans;
}

TEST(TextPattern, FindsTheMatchAndGroupsThatABacktrackingMatcherFinds) {
    // Bytes that the patterns treat specially, and some they do not know.
    const std::string alphabet =
        "0129AFaxyzb_-./:\\()@%*\" \t\n\r\f\v"
        "\xff\x80"
        "email_invite inet addr:Bcast:Mask:";
    std::mt19937 random(20261230);
    for (const char* source : patterns) {
        const boost::regex oracle(source);
        const text_pattern pattern(source);
        for (int round = 0; round < 4000; ++round) {
            std::string text;
            const std::size_t length = random() % 48;
            for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
            ASSERT_EQ(found_spans(pattern, text), expected_spans(oracle, text))
                << "pattern " << source << " text \"" << text << "\"";
        }
    }
}

TEST(TextPattern, SearchesPaddedAndBlankOutputWithoutGivingUp) {
    const std::string padding(10000, ' ');
    const std::string blank_lines(10000, '\n');
    const struct {
        const char* pattern;
        std::string text;
        std::vector<std::string> groups;  // empty: no match
    } rows[] = {
        {patterns[0],
         blank_lines + "1 0 0 \"music\" \"C:\\music\"" + padding,
         {"", "1", "0", "0", "music", "C:\\music\""}},
        {patterns[0], padding + blank_lines + "no shares", {}},
        {patterns[2], "7" + padding, {"", "7", "", ""}},
        {patterns[3], "1 Data" + padding + "\n", {}},
        {patterns[5], "alice" + padding + "x", {"", "alice", "", ""}},
        {patterns[5], "alice" + padding, {"", "alice", "", ""}},
    };
    for (const auto& row : rows) {
        const auto match = text_pattern(row.pattern).search(row.text);
        ASSERT_EQ(match.has_value(), !row.groups.empty()) << row.pattern;
        if (!match) continue;
        for (std::size_t group = 1; group < row.groups.size(); ++group) {
            EXPECT_EQ(match->groups[group], row.groups[group]) << row.pattern << " group " << group;
        }
    }
}

TEST(TextPattern, RefusesSyntaxItCannotRun) {
    for (const char* bad : {"(a", "a)", "[ab", "a|b", "\\q", "x{2,3}", "*a", "[z-a]", "a.b"}) {
        EXPECT_THROW(text_pattern{bad}, std::invalid_argument) << bad;
    }
}

}  // namespace
