#pragma once
// Listing one folder of a volume.

#include <string>
#include <vector>

#include "device/records.h"
#include "device/shares/share_check.h"

namespace HVS {

/// Appends to `out` one record per file or folder in the folder `dir`, in the order in which the
/// file system lists them; `out` is not emptied first. Names beginning with "." are left out, and
/// so is anything that is neither a regular file nor a folder. A symbolic link is listed as what
/// it leads to, but only when that lies within the shares; a dangling link is left out. The
/// caller has made its share test on `dir`; the folder as it was opened is tested once more (the
/// shares are listed once for the whole listing), so that a folder swapped for a link in between
/// shows nothing. Each entry is examined relative to the opened folder without following it, and a
/// link through one open of its target, whose real place is tested: an entry swapped for a link
/// while the folder is read shows nothing outside. An entry that cannot be examined is left out
/// with an error record.
///
/// False, with `out` untouched, when nothing is at `dir`, it is not a folder (links followed), it
/// holds a NUL byte, or the folder opened lies outside the shares. True otherwise, however many
/// records were added. Throws
/// `boost::filesystem::filesystem_error` when `dir` cannot be examined for another reason than its
/// absence, or cannot be opened or read; the records added before stay in `out`. Keeps no state:
/// safe on any number of threads.
bool get_file_list(const std::string& dir, std::vector<File>& out);

/// As above, with the shares of `shares`: the listing that the caller's share test used, so
/// that the shares are listed once for both.
bool get_file_list(const std::string& dir, std::vector<File>& out, share_check& shares);

}  // namespace HVS
