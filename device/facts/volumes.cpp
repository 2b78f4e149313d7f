// The USB volumes that the file-sharing service offers, with their sizes.

#include "device/facts/volumes.h"

#include "core/Log.h"
#include "device/tools/run_tool.h"

namespace HVS {

namespace {

// The volumes of the share tool's listing, with their sizes from `df_entries` when there are any.
bool read_volumes(std::vector<USBVolume>& out, const std::vector<USBVolume>* df_entries) {
    out.clear();
    const std::string listing_text = exec_ext_app("nasctl_samba -list_shares", true);
    LOG(info) << "samba output  --------- \n" << listing_text;

    const auto listing = volumes::parse_volume_lines(listing_text);
    if (!listing.header) {
        LOG(error) << "Cannot find header!";
        return false;
    }
    const auto& header = *listing.header;
    LOG(debug) << "found header in smb conf output " << header.groups[0] << " " << header.groups[1]
               << " " << header.groups[2];
    if (!header.converted) {
        LOG(error) << "cannot do lexical_cast";
    }
    LOG(debug) << "after regex creation";

    for (const auto& line : listing.lines) {
        LOG(info) << "share_num:" << line.share_number;
        USBVolume volume = line.volume;
        if (df_entries) volumes::set_sizes(volume, *df_entries, header);
        LOG(info) << "1:" << volume.name << " " << volume.drive << " " << volume.fs_path
                  << " with sizes: " << volume.free << " : " << volume.capacity << "\n";
        out.push_back(std::move(volume));
    }
    if (!listing.pattern_error.empty()) {
        LOG(error) << "Cannot create regexp " << listing.pattern_error;
    }
    return !out.empty();
}

}  // namespace

bool get_usb_volumes(std::vector<USBVolume>& out) {
    const auto df_entries = volumes::parse_df_entries(exec_ext_app("df 2>&1", true));
    return read_volumes(out, &df_entries);
}

bool get_usb_volume_places(std::vector<USBVolume>& out) { return read_volumes(out, nullptr); }

}  // namespace HVS
