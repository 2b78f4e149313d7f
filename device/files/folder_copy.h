#pragma once
// Copying a folder tree, and the test that keeps a folder from being copied into itself.

#include <boost/filesystem/path.hpp>

#include "device/files/file_copy.h"
#include "device/files/tree_removal.h"
#include "device/shares/share_check.h"

namespace HVS {

/// True when `b` is the folder `a` or lies in it, judged by where the two really lead: every
/// symbolic link followed, "." and ".." resolved, compared by whole elements. So /v/s/ab is not
/// inside /v/s/a, while /v/s/link/x is inside /v/s/a when link leads to /v/s/a. A path that
/// cannot be resolved (a NUL byte, looping links, an unreadable folder) counts as inside, so that
/// no copy starts on it. Reads only entry kinds and link targets; safe on any thread.
bool is_subfolder(boost::filesystem::path a, boost::filesystem::path b);

/// Where `b` lies from the folder `a`, judged as `is_subfolder` judges: `inside` covers every
/// path that cannot be resolved.
enum class placement { apart, same, inside };
placement placement_of(const boost::filesystem::path& a, const boost::filesystem::path& b);

/// How a tree copy went.
struct folder_copy_result {
    bool walked = false;  ///< the tree was walked to its end (entries may have failed on the way)
    int failed = 0;       ///< entries, the top folder included, that were not copied
};

/// Copies the open folder `source` (opened at `source_path`, found in a share) into a new folder
/// in the open folder `into` (opened at the folder of `destination`, found in a share), named
/// `destination` or its first free variant there (" (N)" after it, looked for in `into`, not
/// through the path).
/// The destination's folder must pass the share test of `shares` by its path too. The tree is
/// walked from open folders down, each sub-folder opened relative to its parent without
/// following a link, and every folder made is made and entered the same way, so that a folder
/// swapped for a link meanwhile carries nothing in or out.
/// Entries whose names begin with "." are copied too. A link in the tree is followed only where
/// it really opens within the shares; a link leading out of them, a folder that would copy the
/// tree into itself or round a loop, an entry that changed its kind while it was copied, and
/// anything that is not a file or folder (pipe, device, socket) is left out with an error record
/// and counts as failed, as does a file that cannot be copied (nothing of it is left). The tree
/// is made under a temporary name in `into` (`temporary_name`) and renamed to its name, never
/// replacing anything, once its walk has ended; a sub-folder that cannot be made stops the walk
/// of every level above it, and then everything made is removed again (an error record names
/// what cannot be). With `noted` (the copy of a move, whose source goes next) the tree is named
/// only when every entry was copied, and removed otherwise. With `durability::on_disk` every file
/// and folder made is on the disk before the call returns, but for the new name in `into`, which
/// the caller flushes. Failing to read the listing of `source` itself throws
/// `boost::filesystem::filesystem_error`, having removed what was made; any other failure is a
/// record and a count. With `noted`, every source folder walked, every file copied whole (as its
/// open descriptor stood before it was read) and every link followed and copied whole (the link
/// itself) is noted there, one entry each.
folder_copy_result copy_open_folder(int source, const boost::filesystem::path& source_path,
                                    int into, const boost::filesystem::path& destination,
                                    durability durable, share_check& shares,
                                    copied_entries* noted = nullptr);

}  // namespace HVS
