#pragma once
// Starting a program of this build from a test. A cross-build runs its tests under an emulator,
// and the kernel here cannot start the build's programs by itself, so they start under the same
// emulator.

#include <gtest/gtest.h>

#include <string>
#include <vector>

/// A death test starts its own test program again, which a cross-build's emulator cannot, so it
/// skips there, saying why. Use it in the test (or the helper it calls) before the death test.
#ifdef QVAGENT_TEST_EMULATOR
#define SKIP_DEATH_TEST_UNDER_EMULATOR() \
    GTEST_SKIP() << "a death test starts its own program again, which the emulator cannot"
#else
#define SKIP_DEATH_TEST_UNDER_EMULATOR() static_cast<void>(0)
#endif

/// The argument list that runs `program` (a program of this build, by its full path) with
/// `args`: the emulator and its options first in a cross-build. Element 0 is a full path.
inline std::vector<std::string> own_program_command(const std::string& program,
                                                    const std::vector<std::string>& args) {
    std::vector<std::string> words;
#ifdef QVAGENT_TEST_EMULATOR
    const std::string emulator = QVAGENT_TEST_EMULATOR;  // words joined by "|"
    std::string::size_type start = 0;
    for (;;) {
        const auto end = emulator.find('|', start);
        words.push_back(emulator.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
#endif
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    return words;
}
