#pragma once
// The relay of one run in the agent's own memory, for `run_child` alone. The calling thread is
// suspended in vfork while the relay does the whole run: it starts the program (vfork again),
// reads the program's output to its end into the caller's string, waits for the program and
// leaves its wait status in the caller's record. So nothing of the agent is copied (a fork
// copies every page table, more the larger the agent is), and the status comes back whatever
// the process does with SIGCHLD, as with the forked relay (device/tools/status_relay.h): the
// relay's own SIGCHLD is at its default, and its end is waited for only when the kernel does not
// reap it.
//
// The relay shares the agent's memory but has its own descriptors and signal dispositions, and
// every signal stays blocked in it. It may allocate for the output (only the suspended thread's
// own allocation state is its to use) and makes system calls otherwise.
//
// Where vfork does not share memory (an emulator or a sanitizer may make it a fork) or a
// sanitizer's hooks would see a second process act as the suspended thread, `vfork_relay_works`
// is false and `run_child` uses the forked relay.

#include <string>

#include "device/tools/status_relay.h"

namespace HVS {

/// Whether relays in the agent's memory can be had here: learnt once per process.
bool vfork_relay_works();

/// One run. `how.output` and `how.status` are unused: with `captures_output` the relay makes the
/// program's output pipe itself and reads it, into `output` unless that is null.
struct relay_run {
    const launch* how = nullptr;
    bool captures_output = false;
    std::string* output = nullptr;
    int status = -1;             ///< the program's wait status; -1 when it could not be started
    bool out_of_memory = false;  ///< the output did not fit: it was read to its end and dropped
};

/// Does the run; false with errno set when no relay could be made.
bool run_in_vfork_relay(relay_run& run);

}  // namespace HVS
