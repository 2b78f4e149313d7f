#pragma once
// This process's resident memory, as the kernel counts it in /proc/self/status.

namespace bench {

struct resident_memory {
    long long now_kib = 0;   ///< VmRSS
    long long peak_kib = 0;  ///< VmHWM: the most resident since the start or the last reset
};

/// Throws std::runtime_error when the figures cannot be read.
resident_memory read_resident_memory();

/// Starts the peak afresh from the present resident size, so that the next peak belongs to what
/// runs after the call. Throws std::runtime_error when the kernel refuses.
void reset_peak_memory();

}  // namespace bench
