#pragma once
// Opening the files the agent keeps in shared folders (its pid file, its log files), and the
// folder of its rotated logs, where another user may have put something under the name first.

#include <sys/stat.h>

#include <stdexcept>
#include <string>

/// True when `facts` describe a plain file of the agent's own user with no second name: the only
/// kind of entry that the agent writes, moves or removes in a shared folder.
bool is_own_plain_file(const struct stat& facts);

/// Opens `path` for writing, creating it with mode 0644 (less the umask) when it is missing, and
/// never through a symbolic link. Anything else under the name is refused: a link, a folder, a
/// pipe or device, a file owned by another user, or a file with a second name (a hard link), since
/// writing there as root would change something else. An existing file loses any write access of
/// group and others. Returns the descriptor, which closes on exec and belongs to the caller.
/// Throws std::runtime_error: the system's error text when the open fails, a text of its own for
/// a refusal. Thread-safe.
int open_own_file(const std::string& path);

/// Why open_own_folder refused a folder that is there: another user could change what the agent
/// would keep in it.
struct refused_folder : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Opens the folder `path` for working relative to it. Each element is opened in the one before
/// it, from "/" (or the working folder for a relative path), never through a symbolic link; a
/// missing element is made there (mode 0755). Refused with refused_folder: a link at any element,
/// a folder of a user other than the agent's and root inside a folder that others may write in,
/// and a last folder that everyone may write in without the sticky bit. Returns the descriptor,
/// which closes on exec and belongs to the caller. Throws std::runtime_error with the system's
/// error text when an element cannot be opened or made. Thread-safe.
int open_own_folder(const std::string& path);
