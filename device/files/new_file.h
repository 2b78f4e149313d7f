#pragma once
// The one way the agent creates a file: a new one, never replacing what is there.

#include <sys/types.h>

#include <boost/filesystem/path.hpp>
#include <string>
#include <system_error>

#include "core/unique_fd.h"
#include "device/shares/share_check.h"

namespace HVS {

/// Creates a file at `path` that did not exist and opens it for writing (close-on-exec). Fails
/// with `file_exists` when anything is at `path`, a symbolic link included, even a dangling one:
/// nothing there is replaced, followed or opened. Safe against a concurrent creator, also on the
/// FUSE file systems of USB volumes. A path holding a NUL byte fails with `invalid_argument`.
/// `mode` is narrowed by the process's umask.
[[nodiscard]] unique_fd create_new_file(const boost::filesystem::path& path, mode_t mode,
                                        std::error_code& failure);

/// A file made at a free name, with the name that it got.
struct new_file {
    boost::filesystem::path path;
    unique_fd fd;
    unique_fd folder;  ///< the folder it was made in, when made by `create_file_in_share`
};

/// Creates a new file at `wanted` (`first_free` false: failing with `file_exists` when anything is
/// there, as `create_new_file`) or at the first free numbered variant of it when that is taken
/// (`first_free` true: the file scheme of `free_path_in`). Choosing the name and creating the file
/// are one step: a name taken by a concurrent creator between the two is passed over for the next
/// one. The file is made in the folder of `wanted` as it was opened and found in a share
/// (`open_shared_folder`), and `folder` keeps that folder open: a folder on the way swapped for a
/// link after the caller's share test cannot put the new file outside the shares, nor make a
/// later removal of it by name reach elsewhere; a free name is looked up in that folder too.
/// `wanted` must end in a plain name (else `invalid_argument`). Fails with `permission_denied`
/// when the folder opened lies outside the shares, and (`fd` empty, `failure` set) for every
/// other reason the file cannot be made; a failure to examine a candidate name throws
/// `boost::filesystem::filesystem_error`.
[[nodiscard]] new_file create_file_in_share(const boost::filesystem::path& wanted, bool first_free,
                                            mode_t mode, share_check& shares,
                                            std::error_code& failure);

/// As `create_file_in_share`, but in `folder`, the folder of `wanted` that the caller opened and
/// found in a share itself (`open_shared_folder`), so that one folder serves many files; `folder`
/// of the result is a descriptor of its own for it. Fails with the error of that descriptor's
/// making when there is none to be had.
[[nodiscard]] new_file create_file_in_opened_folder(int folder,
                                                    const boost::filesystem::path& wanted,
                                                    bool first_free, mode_t mode,
                                                    std::error_code& failure);

/// Removes the file `name` (one plain name) that was made in the open folder `folder`, by its name
/// there and not by a path, which a folder swapped for a link since would lead elsewhere: for a
/// file that must not pass for a whole one. Gives the system's error, `bad_file_descriptor` when
/// `folder` is not open.
[[nodiscard]] std::error_code remove_new_file(int folder, const std::string& name);

/// A file made under a temporary name of its own, to be renamed into place once whole.
struct temporary_file {
    std::string name;
    unique_fd fd;
};

/// Creates a new file in the open folder `folder` under a temporary name of this process for
/// `name` (`temporary_name`), which a later operation removes should this process end before it
/// does. Never replaces anything: a name that is taken is passed over for another. Fails (`fd`
/// empty, `failure` set) for every other reason the file cannot be made, and when no temporary
/// name can be had. `mode` is narrowed by the umask. Safe on any thread.
[[nodiscard]] temporary_file create_temporary_file_at(int folder, const std::string& name,
                                                      mode_t mode, std::error_code& failure);

/// Gives the whole file `temporary` in the open folder `folder` the name that `target` ends in,
/// never replacing anything (`rename_file_into_place_at`), and leaves in `target` where the file
/// then is. A name taken meanwhile is passed over for the next free variant of `wanted` (the
/// file scheme of `free_path_in`, looked up in `folder`) when `first_free`, else fails with
/// `file_exists`. On failure `temporary` is left as it was, for the caller to remove. A failure to
/// examine a candidate name throws `boost::filesystem::filesystem_error`.
[[nodiscard]] std::error_code name_temporary_file_at(int folder, const std::string& temporary,
                                                     const boost::filesystem::path& wanted,
                                                     boost::filesystem::path& target,
                                                     bool first_free);

}  // namespace HVS
