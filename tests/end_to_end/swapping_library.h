#pragma once
// Whether the library that swaps a folder for a link inside the host can act in this build.

#include <optional>
#include <string>

#include "tests/support/sanitized_build.h"

/// Why the swapping library cannot be loaded into the host here, or nothing when it can.
inline std::optional<std::string> swapping_library_unavailable() {
#ifdef QVAGENT_TEST_EMULATOR
    return "the swapping library is not known to reach the host under the emulator";
#endif
    if (sanitized_build) {
        return "the swapping library cannot be loaded before the sanitizer's runtime";
    }
    return std::nullopt;
}
