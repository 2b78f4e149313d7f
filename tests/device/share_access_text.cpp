/*
 * Writes a share's first access list as one line of text, with users in list order and further
 * lists left out.
 */
#include "tests/device/share_access_text.h"

std::string access_of(const HVS::shares::share& listed) {
    if (listed.protocols.empty()) return "(none)";
    const auto& access = listed.protocols.front();
    std::string text =
        access.default_access + "/" + access.guest_access + "/" + access.owner_access + ":";
    for (const auto& user : access.users)
        text += " " + user.id + "=" + user.name + "=" + user.access;
    return text;
}
