#include "CmdHandlers/token_names.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(TimestampText, ReadsTheLeadingHexadecimalNumber) {
    const struct {
        const char* text;
        std::uint64_t value;
    } rows[] = {
        {"ff", 255},
        {"FF", 255},
        {" 1a", 26},
        {"1az", 26},
        {"", 0},
        {"xyz", 0},
        {"ffffffffffffffff", std::numeric_limits<std::uint64_t>::max()},
        {"1ffffffffffffffff", std::numeric_limits<std::uint64_t>::max()},
    };
    for (const auto& row : rows) EXPECT_EQ(hex2timestamp(row.text), row.value) << row.text;
}

TEST(TimestampText, WritesLowerCaseHexadecimalThatReadsBack) {
    EXPECT_EQ(timestamp2hex(0), "0");
    EXPECT_EQ(timestamp2hex(255), "ff");
    for (const std::uint64_t value : {std::uint64_t{1}, std::uint64_t{0xabcdef0123456789},
                                      std::numeric_limits<std::uint64_t>::max()}) {
        EXPECT_EQ(hex2timestamp(timestamp2hex(value)), value);
    }
}

TEST(TokenFileName, GivesPrefixCreationTimeAndLastTimestamp) {
    const struct {
        const char* path;
        const char* prefix;
        std::uint64_t created;
        std::uint64_t last;
    } rows[] = {
        {"/t/7_100_1f", "7", 100, 31}, {"/t/plain", "plain", 0, 0}, {"/t/7_1f", "7", 0, 31},
        {"/t/7_ 12x_0", "7", 12, 0},   {"/t/7__a", "7", 0, 10},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(get_name_prefix(row.path), row.prefix) << row.path;
        EXPECT_EQ(get_creating_timestamp(row.path), row.created) << row.path;
        EXPECT_EQ(get_last_timestamp(row.path), row.last) << row.path;
    }
}

}  // namespace
