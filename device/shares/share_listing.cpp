// The shares as the share tool lists them, with their volumes and users.

#include <algorithm>

#include "core/Log.h"
#include "core/nvram_helpers.h"
#include "device/constants.h"
#include "device/facts/volumes.h"
#include "device/shares/share_lines.h"
#include "device/shares/share_records.h"
#include "device/shares/shares.h"
#include "device/tools/run_tool.h"
#include "device/users/users.h"

namespace HVS::shares {
namespace {

std::string registration_owner() {
    std::string owner;
    if (!nvram_get_value("quorvane_registration_owner", owner)) {
        LOG(error) << "Could not get quorvane_registration_owner";
    }
    return owner;
}

bool needs_users(const std::vector<share_line>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const share_line& line) {
        return line.access_list && line.access_list->find(':') != std::string::npos;
    });
}

// What a listing reads besides the share tool's lines.
enum class listing_depth { places, whole };

std::list<share> listed_shares(listing_depth depth) {
    const std::string command =
        std::string(words::share_tool) + " " + std::string(words::share_list) + " ";
    LOG(debug) << "list_shares command: " << command;
    const std::string output = HVS::exec_ext_app(command.c_str(), true);
    LOG(debug) << "answer --- \n" << output;
    const std::string owner = registration_owner();

    std::list<share> shares;
    const auto lines = parse_share_lines(output);
    if (lines.empty()) return shares;
    // One reading of the volumes and of the users serves every share line.
    std::vector<USBVolume> volumes;
    if (depth == listing_depth::whole) {
        HVS::get_usb_volumes(volumes);
    } else {
        HVS::get_usb_volume_places(volumes);
    }
    const auto users = depth == listing_depth::whole && needs_users(lines)
                           ? users::list_users()
                           : std::vector<users::user>{};
    for (const auto& line : lines) shares.push_back(share_of_line(line, volumes, users, owner));
    return shares;
}

}  // namespace

std::list<share> list_shares() { return listed_shares(listing_depth::whole); }

std::list<share> list_share_places() { return listed_shares(listing_depth::places); }

share get_share(const std::string& name) {
    const auto shares = list_shares();
    const auto found = std::find_if(shares.begin(), shares.end(),
                                    [&](const share& listed) { return listed.name == name; });
    return found == shares.end() ? share{} : *found;
}

}  // namespace HVS::shares
