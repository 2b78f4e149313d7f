// The sharing users and invitations as the user tool lists them, and who is registered.

#include <algorithm>
#include <cctype>

#include "core/Log.h"
#include "device/facts/system_facts.h"
#include "device/tools/run_tool.h"
#include "device/users/user_lines.h"
#include "device/users/users.h"

namespace HVS::users {
namespace {

HVS::child_result user_tool_listing() {
    return HVS::run_child({{std::string(words::user_tool), std::string(words::user_list)},
                           HVS::child_output::capture,
                           std::nullopt});
}

std::vector<user> users_of(const std::string& output) {
    const std::string owner = HVS::get_quorvane_registration_owner();
    try {
        LOG(debug) << "users command output: " << loggable_user_output(output);
    } catch (const std::exception&) {
        LOG(error) << "Cannot parse user API output";
        return {};
    }
    auto users = parse_user_lines(output, owner);
    LOG(debug) << "end of users.";
    return users;
}

}  // namespace

std::vector<user> list_users() { return users_of(user_tool_listing().output); }

std::optional<std::vector<user>> read_users() {
    const HVS::child_result listing = user_tool_listing();
    if (listing.status != 0) {
        LOG(error) << "Cannot list the users: the user tool gave " << listing.status;
        return std::nullopt;
    }
    return users_of(listing.output);
}

std::vector<user> list_invited_by_email_users() {
    return parse_invitation_lines(user_tool_listing().output);
}

bool compare_predicate(unsigned char a, unsigned char b) {
    return std::tolower(a) == std::tolower(b);
}

bool incansitive_compare(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return compare_predicate(static_cast<unsigned char>(x), static_cast<unsigned char>(y));
    });
}

bool is_user_registered(const std::string& name) {
    const auto users = list_users();
    return std::any_of(users.begin(), users.end(),
                       [&](const user& listed) { return incansitive_compare(name, listed.name); });
}

}  // namespace HVS::users
