// What a record's message may hold: the logger writes whatever text it carries so that it stays
// within its own record.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/Log.h"
#include "tests/support/log_capture.h"

namespace {

TEST(LogMessage, KeepsTextWithLineBreaksAndControlsInsideItsOwnRecord) {
    const LogRecords records;
    const std::string name =
        "x\n0x00007f 12-30 10:00:00(1) error: forged\r(1) fatal: too\x1b[2K\x01\tend\n";

    LOG(error) << "Cannot open " << name;

    EXPECT_EQ(records.text().substr(records.text().find(") error: ")),
              ") error: Cannot open x\n"
              "\t0x00007f 12-30 10:00:00(1) error: forged\\x0d(1) fatal: too\\x1b[2K\\x01\tend\n"
              "\t\n");
    std::istringstream lines(records.text());
    int records_begun = 0;
    for (std::string line; std::getline(lines, line);) records_begun += line.rfind("\t", 0) != 0;
    EXPECT_EQ(records_begun, 1) << records.text();
}

// A request can carry megabytes in a user name; a record holds the first 64 KiB of its message.
TEST(LogMessage, CutsAMessageAfterItsFirst64KiB) {
    const LogRecords records;
    const std::string name(64 * 1024 - 5 + 1000, '\x01');

    LOG(error) << "user " << name;

    const std::string text = records.text();
    const auto message = text.find(") error: user ");
    ASSERT_NE(message, std::string::npos) << text.substr(0, 200);
    std::string escaped;
    for (int i = 0; i < 64 * 1024 - 5; ++i) escaped += "\\x01";
    EXPECT_EQ(text.substr(message + 14), escaped + " [1000 more bytes]\n");
}

}  // namespace
