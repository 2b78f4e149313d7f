/*
 * Runs a piece of work in a death-test child and compares the log lines it wrote with the messages
 * it returned. The child's exit status carries the verdict to the parent, while the details go out
 * over a copy of standard error taken before log capture starts.
 */
#include "tests/device/record_checks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tests/support/log_capture.h"
#include "tests/support/own_program.h"

namespace {

messages written_messages(const std::string& text) {
    messages written;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto prefix_end = line.find(") ");
        // The message starts nine characters past the ")": with that at index 10, at index 19.
        // Shorter lines hold no message and are dropped.
        if (prefix_end != std::string::npos && line.size() >= prefix_end + 9)
            written.push_back(line.substr(prefix_end + 9));
    }
    return written;
}

// Exits 0 only when every expected message was written in order; what is missing goes to
// standard error, which the death test shows.
[[noreturn]] void expect_records(const std::function<messages(const ScratchRouter&)>& work) {
    const int report = dup(STDERR_FILENO);
    capture_log_records();
    int missing = 0;
    {
        const ScratchRouter router;
        const LogRecords records;
        const messages expected = work(router);
        const messages written = written_messages(records.text());
        auto from = written.begin();
        for (const auto& message : expected) {
            const auto found = std::find(from, written.end(), message);
            if (found == written.end()) {
                ++missing;
                dprintf(report, "missing, or out of order: \"%s\"\n", message.c_str());
                continue;
            }
            // Searching goes on after the match, so one written record cannot satisfy two equal
            // expected messages. A miss leaves the position alone, and later messages are still
            // checked.
            from = found + 1;
        }
        if (missing > 0) dprintf(report, "records written:\n%s", records.text().c_str());
    }
    // _Exit runs no destructors, so the router and the records are torn down by the end of the
    // inner block.
    std::_Exit(missing == 0 ? 0 : 1);
}

}  // namespace

void run_apart(const std::function<messages(const ScratchRouter&)>& work) {
    SKIP_DEATH_TEST_UNDER_EMULATOR();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(expect_records(work), testing::ExitedWithCode(0), "");
}
