#pragma once
// Folders opened for an operation that must not be carried elsewhere once its share test passed.
//
// A path that passed the share test may be changed before it is used: a folder on the way
// swapped for a link out of the shares. An operation that opens the folder once, checks where
// the opened folder really is, and then works only relative to the open descriptor (the *at
// system calls, each on one plain name) is not moved by a later swap.

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "core/unique_fd.h"
#include "device/shares/share_check.h"

namespace HVS {

/// What tells an open folder from every other, whatever names lead to it: its volume and inode.
using folder_identity = std::pair<dev_t, ino_t>;

/// The identity of the open folder (or file) `fd` while it is still there; nothing once it has
/// been removed, when it takes no new entry, or when it cannot be examined.
std::optional<folder_identity> still_there(int fd);

/// Where the open file or folder `fd` really lies, as the kernel names it; nothing when it
/// cannot tell (no /proc) or the entry was removed meanwhile.
std::optional<std::string> opened_place(int fd);

/// Opens the folder `folder` (links on the way followed, as the share test follows them) for
/// working relative to it, and keeps it only when the folder really opened lies in a share, as
/// `shares` decides. `failure` tells why nothing was opened: the open's own error (the folder is
/// missing, not a folder, ...), or `permission_denied` with an error record when the opened
/// folder lies outside the shares.
[[nodiscard]] unique_fd open_shared_folder(const std::string& folder, share_check& shares,
                                           std::error_code& failure);

/// Opens the folder that holds the entry `path` names (`parent_of`) as `open_shared_folder` does,
/// for acting on that entry (`entry_name`) relative to it; only when its name is one plain name
/// (`is_plain_name`), else nothing with `failure` `invalid_argument`.
[[nodiscard]] unique_fd open_parent_in_share(const std::string& path, share_check& shares,
                                             std::error_code& failure);

/// Opens for reading the regular file that `reached` stands for, a descriptor opened with O_PATH
/// (which reads nothing and opens no device for use), and only when that file really lies in a
/// share as `shares` decides: nothing outside the shares, and no device or pipe anywhere, is ever
/// opened for use, since opening one can act on it (a watchdog starts counting). `status`
/// describes the file opened. `failure` tells why nothing was opened: the system's error,
/// `not_supported` for another kind than a regular file, or `permission_denied` for a file outside
/// the shares. The descriptor closes on exec and does not block.
[[nodiscard]] unique_fd open_shared_file(const unique_fd& reached, share_check& shares,
                                         struct stat& status, std::error_code& failure);

/// Examines the entry `name` (one plain name) of the open folder `folder` without following it.
/// A symbolic link is examined as what it leads to, through one open of its target, and only
/// when that target really lies in a share as `shares` decides: what `status` then describes is
/// the very place that was tested, whatever is swapped in meanwhile. Gives 0 with `status`
/// filled, or the error: the system's (ENOENT also for a dangling link), or ENOENT for a link
/// that leads out of the shares, so that nothing is told of what lies there.
int examine_shared_entry(int folder, const char* name, share_check& shares, struct stat& status);

/// Examines the entry at `path` once: a folder (a share's own too) as it was opened and found in a
/// share; anything else relative to its opened and tested folder, not followed, and a link as what
/// it really leads to within the shares (`examine_shared_entry`). So a folder or entry swapped
/// for a link after the share test tells nothing of what lies outside. Gives 0 with `status`
/// filled, or the error; ENOENT for whatever lies outside the shares.
int examine_in_share(const std::string& path, share_check& shares, struct stat& status);

/// Opens the file at `path` once, for reading, to be sent: a regular file, with no link as its
/// last element, that really lies in a share. It is reached first without being opened for use
/// (O_PATH), so that nothing outside the shares (a device that acts when opened) is ever opened.
/// Nothing, with an error record, otherwise. `examined` is set once the path was reached and is
/// no folder, whether it was opened or not; `facts` then describes it.
[[nodiscard]] std::optional<unique_fd> open_file_to_send(const std::string& path,
                                                         share_check& shares, struct stat& facts,
                                                         bool& examined);

}  // namespace HVS
