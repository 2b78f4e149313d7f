#pragma once
// The USB volumes that the router's file-sharing service offers, with their sizes.
//
// The listing reads two tool outputs: the share tool's volume lines (after a header with overall
// sizes) give the volumes, the standard "df" listing gives the size of each mounted file system.
// The parsers below are pure; `get_usb_volumes` runs the tools and logs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/records.h"

namespace HVS {

/// Fills `out` with the volumes of "nasctl_samba -list_shares", in the tool's order, ids "usb0",
/// "usb1", ... given afresh, sizes from "df". Whatever `out` held is discarded, also on failure.
/// False when the tool prints no header or no volume line. Runs both tools on every call and keeps
/// nothing between calls; safe on any thread. Failures are logged, nothing throws.
bool get_usb_volumes(std::vector<USBVolume>& out);

/// As `get_usb_volumes`, where the volumes lie without what they hold: "df" is not run, and every
/// size is 0.
bool get_usb_volume_places(std::vector<USBVolume>& out);

namespace volumes {

/// The overall sizes that head the share tool's listing.
struct Header {
    std::string groups[3];      ///< the three number columns as printed (the first only logged)
    std::int64_t capacity = 0;  ///< bytes; 0 unless converted
    std::int64_t free = 0;      ///< bytes; 0 unless converted
    bool converted = false;     ///< false when a size was empty or out of range
};

/// One volume line of the share tool: the volume without sizes, and the tool's own number.
struct VolumeLine {
    std::string share_number;
    USBVolume volume;  ///< fs_path, id, name and drive set; sizes 0
};

/// What the share tool's listing says.
struct Listing {
    std::optional<Header> header;   ///< absent when no header was found; then no lines either
    std::vector<VolumeLine> lines;  ///< in the tool's order
    std::string pattern_error;      ///< set when matching failed; `lines` holds what came before
};

/// Parses the share tool's "-list_shares" output: the first header, then one volume per line.
/// A volume's mount path is its path column without the last character.
Listing parse_volume_lines(std::string_view text);

/// Parses "df" output into entries of which only fs_path (the mount path), capacity and free are
/// set, in df's order. Entries mounted at a path shorter than 4 characters ("/") are left out, as
/// are entries whose sizes do not fit in 64 bits.
std::vector<USBVolume> parse_df_entries(std::string_view text);

/// Sets the sizes of `volume` from the df entry whose mount path holds its fs_path by whole path
/// elements, the longest such (among equal ones the last, the mount on top); a full volume keeps 0
/// free. Only when no entry holds it does it take the header's sizes.
void set_sizes(USBVolume& volume, const std::vector<USBVolume>& df_entries, const Header& header);

}  // namespace volumes
}  // namespace HVS
