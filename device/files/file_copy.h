#pragma once
// Copying one file's content to a new file, also between volumes.

#include <sys/stat.h>

#include <boost/filesystem/path.hpp>
#include <string>
#include <system_error>

#include "core/unique_fd.h"

namespace HVS {

/// Where the copy lands: at the target exactly, or at the first free variant of its name.
enum class target_name { exact, first_free };

/// Whether the copy must be on the disk before the call returns (a move removes the source next).
enum class durability { when_the_system_writes, on_disk };

struct file_copy_result {
    std::error_code failure;         ///< empty when the whole content was copied
    boost::filesystem::path target;  ///< where the copy was made (or was to be made)
};

/// Copies the content of the open regular file `from` into a new file in the open folder `into`,
/// named as `target` (the path `into` was opened at, and the name) says: exactly, or at the first
/// free variant of the name (the file scheme), looked up in `into` itself. The copy gets
/// `source_mode`'s permission bits, but never write access for group or others. Never replaces
/// anything: with `target_name::exact` a taken name fails with `file_exists`; with
/// `target_name::first_free` a name taken meanwhile is passed over for the next free one. The
/// content is written under a temporary name in `into`, and the file gets its name only when it
/// is whole and closed (with `durability::on_disk`, on the disk too), by a rename that replaces
/// nothing: no one ever sees half a copy under its name. A copy that fails removes its temporary
/// file; a removal that fails leaves an error record naming it. Works between file systems, in
/// the kernel where it can. Safe on any number of threads; a failure to examine a candidate name
/// throws `boost::filesystem::filesystem_error`.
file_copy_result copy_open_file(int from, mode_t source_mode, int into,
                                const boost::filesystem::path& target, target_name naming,
                                durability durable);

}  // namespace HVS
