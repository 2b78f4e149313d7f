#pragma once
// What a new child does before it becomes the program, in both ways in which `run_child` starts
// one (device/tools/vfork_relay.h, device/tools/status_relay.h). The child is a copy of a threaded
// agent or runs in the agent's own memory while the starting thread waits, so these steps make
// system calls only, through libc's thin wrappers: no lock, no allocation, no stdio.

#include <time.h>

#include "device/tools/status_relay.h"

namespace HVS {

/// Whether the kernel reaps our children as they end (SIGCHLD ignored, or SA_NOCLDWAIT): then
/// none can be waited for. Asked by the starting side, with every signal blocked.
bool children_reaped_by_kernel();

/// Ends the calling child at once with `status`: no exit hook runs and no stdio buffer that it
/// shares with the agent is flushed.
[[noreturn]] void leave_child(int status);

/// Sets every signal's disposition back to its default.
void reset_signal_dispositions();

/// Puts `how.input` at descriptor 0 and `how.output` (unless -1) at 1; with `status_descriptor`
/// not -1, also `how.status` there, closed on exec; `how.handed` (unless -1) at
/// `handed_descriptor`, left open on exec. Closes every other descriptor above 2. False, with
/// errno set, when a descriptor cannot be moved.
bool arrange_descriptors(const launch& how, int status_descriptor);

/// The moment `how.time_limit_ms` after now, on the monotonic clock.
timespec deadline_of(const launch& how);

/// Waits until `fd` can be read; false when `how` has a time limit and `deadline` has passed.
bool readable_before(int fd, const launch& how, const timespec& deadline);

/// Waits for the program `pid` and gives its wait status, or -1 when the wait fails. With a time
/// limit in `how`, a program still running at `deadline` is killed (SIGKILL) and then reaped.
/// SIGCHLD must be blocked and at its default disposition, as in a relay.
int wait_for_program(pid_t pid, const launch& how, const timespec& deadline);

/// Empties the signal mask and executes the program; leaves with 127 when it cannot be executed,
/// as a shell does.
[[noreturn]] void become_program(const launch& how);

}  // namespace HVS
