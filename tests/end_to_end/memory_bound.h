#pragma once
// The bound on a host's peak resident memory under hostile input. The idle host holds about
// 16 MiB; the bound is generous, so that only memory that grows with the input goes beyond it.

#include <gtest/gtest.h>

#include "tests/support/sanitized_build.h"

constexpr long host_memory_bound_kib = 96 * 1024;

// A sanitizer's shadow memory and quarantine dwarf what the host itself holds, and under an
// emulator the memory measured is the emulator's.
#ifdef QVAGENT_TEST_EMULATOR
constexpr bool host_memory_is_measured = false;
#else
constexpr bool host_memory_is_measured = !sanitized_build;
#endif

/// Expects `peak_kib` (as HostProcess gives it) within the bound, where it can be measured.
inline void expect_bounded_memory(long peak_kib) {
    if (host_memory_is_measured) {
        EXPECT_LT(peak_kib, host_memory_bound_kib);
    }
}
