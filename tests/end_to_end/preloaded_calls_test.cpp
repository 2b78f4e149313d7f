// The mode that a preloaded library's wrapped opening reads from its caller and passes on.

#include "tests/support/preloaded_calls.h"

#include <gtest/gtest.h>

namespace {

// Calls as the C library's callers do: a mode after the flags, whether the flags want it or not.
mode_t mode_read(int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return mode;
}

TEST(PreloadedOpenings, ReadAModeOnlyWhenTheFlagsMayCreateAFile) {
    const struct {
        const char* what;
        int flags;
        mode_t read;
    } rows[] = {
        {"a plain opening", O_RDONLY, 0},
        {"a folder's opening, whose flag O_TMPFILE contains", O_RDONLY | O_DIRECTORY, 0},
        {"a creating opening", O_WRONLY | O_CREAT | O_EXCL, 0640},
        {"an unnamed file's opening", O_RDWR | O_TMPFILE, 0640},
    };
    for (const auto& row : rows) EXPECT_EQ(mode_read(row.flags, 0640), row.read) << row.what;
}

}  // namespace
