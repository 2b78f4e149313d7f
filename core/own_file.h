#pragma once
// Opening the files the agent keeps in shared folders (its pid file, its log files), where
// another user may have put something under the name first.

#include <string>

/// Opens `path` for writing, creating it with mode 0644 (less the umask) when it is missing, and
/// never through a symbolic link. Anything else under the name is refused: a link, a folder, a
/// pipe or device, a file owned by another user, or a file with a second name (a hard link), since
/// writing there as root would change something else. An existing file loses any write access of
/// group and others. Returns the descriptor, which closes on exec and belongs to the caller.
/// Throws std::runtime_error: the system's error text when the open fails, a text of its own for
/// a refusal. Thread-safe.
int open_own_file(const std::string& path);
