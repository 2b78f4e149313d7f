#pragma once
// Copying one file's content to a new file, also between volumes.

#include <boost/filesystem/path.hpp>
#include <system_error>

#include "device/share_check.h"

namespace HVS {

/// Where the copy lands: at the target exactly, or at the first free variant of its name.
enum class target_name { exact, first_free };

/// Whether the copy must be on the disk before the call returns (a move removes the source next).
enum class durability { when_the_system_writes, on_disk };

struct file_copy_result {
    std::error_code failure;         ///< empty when the whole content was copied
    boost::filesystem::path target;  ///< where the copy was made (or was to be made)
};

/// Copies the content of the regular file at `source` (a link is followed) into a new file at
/// `target`, made with the source's permission bits. Never replaces anything: with
/// `target_name::exact` a taken target fails with `file_exists`. Never opens a pipe, device or
/// socket: such a source fails with `not_supported`. Works between file systems, in the kernel
/// where it can. A copy that fails leaves no file behind, so the target is whole or absent. The
/// caller has made its share tests on both paths; given `shares`, the source as it was opened
/// and the target's folder as it was opened must lie in shares' real folders too, or the copy
/// fails with `permission_denied`: a folder on the way swapped for a link since the caller's
/// test then reads nothing outside and writes nothing there. Safe on any
/// number of threads; a failure to examine a candidate name throws
/// `boost::filesystem::filesystem_error`.
file_copy_result copy_regular_file(const boost::filesystem::path& source,
                                   const boost::filesystem::path& target, target_name naming,
                                   durability durable, share_check* shares = nullptr);

/// Makes the entries of `folder` (names made, removed or renamed in it) lasting on the disk.
[[nodiscard]] std::error_code flush_folder(const boost::filesystem::path& folder);

}  // namespace HVS
