#pragma once
// Start-up of the host daemon, called on the host's own thread, in this order, before the first
// remote request (a fork carries only the calling thread, and the worker pool starts its threads
// on first use).

#include <qvagent/export.h>

/// Lifts the core-dump size limit, soft and hard. 0 on success, -1 on failure.
QVAGENT_API int set_rlimits();

/// Arms the logger to add its UDP and file sinks at its next use, then detaches the process by a
/// double fork: new session, hang-up and child-exit signals ignored, umask 0, working folder "/",
/// standard streams left as inherited. The calling process and the first child exit with status
/// 0; 0 is returned in the daemon, or at once when the parent is already init. -1 (with an error
/// record) when a step fails; the process stays as far as it got.
QVAGENT_API int daemonize();

/// Writes the process id to the pid file under a lock held until the process ends, so that a
/// second daemon's call fails while this one runs. 0; a file that cannot be opened or is locked
/// by another process throws std::runtime_error with the system's error text, and a symbolic
/// link or anything but a plain file of the process's user under its name is refused the same
/// way, with a text of its own. The file is never removed.
QVAGENT_API int lock_process();
