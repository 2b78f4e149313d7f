/*
 * Checks how the logger's settings are read from nvram and how a severity is printed in front of a
 * record. The settings tests each start with a scratch root, write text values and compare what
 * the getters return, defaults included. The getters are called in the test's own process, between
 * writes, so a value kept from an earlier call would show up as a failure.
 */
#include "core/log_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "build_settings.h"
#include "core/Log.h"
#include "core/nvram_helpers.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace settings = HVS::log_settings;

TEST(LogSettings, ReadTheLevelWordExactly) {
    ScratchRoot root;
    // A word must match in case and length. Anything else gives 6, one above fatal (5), so a
    // misspelt level lets no record through: "Info" and "info " both end there.
    const std::pair<const char*, int> cases[] = {
        {"trace", 0}, {"debug", 1}, {"info", 2}, {"warning", 3}, {"error", 4},
        {"fatal", 5}, {"Info", 6},  {"warn", 6}, {"", 6},        {"info ", 6},
    };
    for (const auto& [word, level] : cases) {
        nvram_set_value("qvagent_log_level", word);
        EXPECT_EQ(settings::get_log_level(), level) << '"' << word << '"';
    }
}

TEST(LogSettings, TakeAPortOnlyInsideTheSixteenBitRange) {
    ScratchRoot root;
    // Nothing is set yet, so this is the default that out-of-range values fall back to below.
    EXPECT_EQ(settings::get_udp_port(), 12345);
    // Both ends of 0 to 65535 are accepted. 65536 and -1 lie just outside and give the default
    // 12345, while text without a number gives 0, not the default.
    const std::pair<const char*, int> cases[] = {
        {"65535", 65535}, {"0", 0}, {"514", 514}, {"65536", 12345}, {"-1", 12345}, {"x", 0},
    };
    for (const auto& [text, port] : cases) {
        nvram_set_value("qvagent_log_udp_port", text);
        EXPECT_EQ(settings::get_udp_port(), port) << '"' << text << '"';
    }
}

TEST(LogSettings, FallBackToTheDeviceDefaultsWhenUnset) {
    ScratchRoot root;
    EXPECT_EQ(settings::get_log_level(), 6);
    EXPECT_FALSE(settings::is_log_to_console());
    EXPECT_FALSE(settings::is_log_to_files());
    EXPECT_FALSE(settings::is_log_to_udp());
    EXPECT_EQ(settings::get_log_files_storage_location(), root / "tmp/");
    EXPECT_EQ(settings::get_log_file_max_size(), 1048576);
    EXPECT_EQ(settings::get_log_storage_max_size(), 10485760);
    EXPECT_EQ(settings::get_min_free_space(), 1048576);
    EXPECT_EQ(settings::get_udp_host(), qvagent::build::default_udp_collector);
}

TEST(LogSettings, ReadEachSettingFreshAtEveryCall) {
    ScratchRoot root;
    nvram_set_value("qvagent_log_to_udp", "yes");
    nvram_set_value("qvagent_log_udp_hostname", "collector.example.com");
    nvram_set_value("qvagent_log_storage_location", "/var/log/agent");
    nvram_set_value("qvagent_log_file_max_size", "2048");
    EXPECT_TRUE(settings::is_log_to_udp());
    EXPECT_EQ(settings::get_udp_host(), "collector.example.com");
    EXPECT_EQ(settings::get_log_files_storage_location(), "/var/log/agent");
    EXPECT_EQ(settings::get_log_file_max_size(), 2048);
    // The same key is turned over within one process to show that the first answer was not
    // remembered.
    nvram_set_value("qvagent_log_to_udp", "no");
    EXPECT_FALSE(settings::is_log_to_udp());
}

TEST(SeverityOutput, PrintsTheProcessAndPrefixOrABareNumber) {
    const std::string pid = "(" + std::to_string(getpid()) + ") ";
    // Names are padded to five characters, so the colons line up. Values outside 0 to 5 print as
    // the number alone, without the process id.
    const std::pair<int, std::string> cases[] = {
        {0, pid + "trace: "},
        {1, pid + "debug: "},
        {2, pid + "info : "},
        {3, pid + "warn : "},
        {4, pid + "error: "},
        {5, pid + "fatal: "},
        {6, "6"},
        {-1, "-1"},
    };
    for (const auto& [value, text] : cases) {
        std::ostringstream out;
        out << static_cast<severity_level>(value);
        EXPECT_EQ(out.str(), text);
    }
}

}  // namespace
