#pragma once
// Running a piece of a test in a child process whose files cannot grow beyond a limit, so that a
// full target volume is a real fault: writes past the limit fail with EFBIG.

#include <cstdint>
#include <functional>

/// Forks, lowers RLIMIT_FSIZE to `bytes` in the child (SIGXFSZ ignored there), runs `body` and
/// gives what it returned. False also when the child could not be started or did not end by
/// returning. Call it while the test runs no other thread.
bool run_with_file_size_limit(std::uint64_t bytes, const std::function<bool()>& body);
