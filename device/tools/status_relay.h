#pragma once
// The relay between the agent and one child program, for `run_child` alone.
//
// The daemon ignores SIGCHLD, and then the kernel reaps every child that ends at once, so that
// waitpid() can only say ECHILD: the status is lost. So the program runs under a relay: a forked
// copy of the agent that sets every signal back to its default (SIGCHLD included, so it can wait
// for its own child), puts the standard streams in place, closes every other descriptor, starts
// the program, waits for it and writes its wait status into a pipe. The relay itself is waited
// for only while the kernel does not reap it, so that it leaves no zombie either way.

#include <sys/types.h>

#include "core/unique_fd.h"

namespace HVS {

/// What the relay and the program need, prepared before the relay exists: both are copies of a
/// threaded process (or run in its memory), so between their start and the exec they may only
/// make system calls.
struct launch {
    const char* program;  ///< path for execve
    char* const* argv;    ///< null-terminated
    int input;            ///< becomes descriptor 0
    int output;           ///< becomes descriptor 1, or -1 to keep the agent's
    int status;  ///< the relay's own: the status pipe's writing end, or in a relay in the agent's
                 ///< memory the output pipe's reading end (-1 without one)
    int highest_descriptor;       ///< bound for closing descriptors where close_range is missing
    int handed = -1;              ///< becomes `handed_descriptor` in the program, unless -1
    long long time_limit_ms = 0;  ///< the program is killed when this passes; 0 for no limit
};

/// The relay of one run, waited for exactly once: by `finish`, or when the object goes, so that
/// an exception leaves no zombie. One thread uses it.
class status_relay {
  public:
    status_relay() = default;
    status_relay(const status_relay&) = delete;
    status_relay& operator=(const status_relay&) = delete;
    ~status_relay() { reap(); }

    /// Starts the relay; false with errno set when no process could be made. `how` must stay
    /// unchanged until `finish`.
    bool start(const launch& how);
    /// Reads the program's wait status from the pipe (the caller has closed its own writing end)
    /// and reaps the relay; -1 when the relay could not start the program.
    int finish(const unique_fd& status_pipe);

  private:
    void reap();

    pid_t pid_ = -1;
    bool reaped_by_kernel_ = false;
};

}  // namespace HVS
