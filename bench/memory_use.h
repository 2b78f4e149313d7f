#pragma once
// Resident memory of a process, as the kernel counts it in /proc/PID/status.

#include <string>

namespace bench {

struct resident_memory {
    long long now_kib = 0;   ///< VmRSS
    long long peak_kib = 0;  ///< VmHWM: the most resident since the start or the last reset
};

/// Of the process `process` ("self" or a process id). Throws std::runtime_error when the figures
/// cannot be read.
resident_memory read_resident_memory(const std::string& process = "self");

/// Starts this process's peak afresh from the present resident size, so that the next peak belongs
/// to what runs after the call. Throws std::runtime_error when the kernel refuses.
void reset_peak_memory();

}  // namespace bench
