#pragma once
// Turning a share line of the share tool into a share record. Pure: the caller gives the
// volumes, users and registration owner it has read once for the whole listing.

#include <string>
#include <vector>

#include "device/records.h"
#include "device/shares/share_lines.h"

namespace HVS::shares {

/// The share of `line`: placed on the first volume whose drive form equals the line's path or
/// occurs in it (none: empty `path` and `volume_id`, with an error record), and with one protocol
/// when the line's access list holds a ":". List names that `users` lacks get no entry.
share share_of_line(const share_line& line, const std::vector<USBVolume>& volumes,
                    const std::vector<users::user>& users, const std::string& owner);

}  // namespace HVS::shares
