#pragma once
// Starting a program of this build from a test. A cross-build runs its tests under an emulator,
// and the kernel here cannot start the build's programs by itself, so they start under the same
// emulator.

#include <string>
#include <vector>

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
