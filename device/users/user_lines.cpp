// Reading the user tool's listings of users and invitations.

#include "device/users/user_lines.h"

#include <optional>

#include "core/Log.h"
#include "device/tools/text_pattern.h"

namespace HVS::users {
namespace {

// The e-mail column takes any non-blank text, so that "+" or "-" in an address hides nothing.
const text_pattern& user_line_pattern() {
    static const text_pattern& pattern =
        *new text_pattern(R"(^([a-zA-Z0-9\@._-]+)\s+(\S*)\s+([\w0-9]*)\s+?)");
    return pattern;
}

const text_pattern& invitation_line_pattern() {
    static const text_pattern& pattern =
        *new text_pattern(R"(^(\*email_invite\*)\s+(\S*)\s+([\w0-9]*)\s+?)");
    return pattern;
}

// Calls `visit` with each line of `text`, its line feed included: the patterns end on it.
template <typename Visit>
void for_each_line(std::string_view text, Visit visit) {
    while (!text.empty()) {
        const auto feed = text.find('\n');
        const auto length = feed == std::string_view::npos ? text.size() : feed + 1;
        visit(text.substr(0, length));
        text.remove_prefix(length);
    }
}

user user_of(const pattern_match& match) {
    user found;
    found.name = match.groups[1];
    found.email = match.groups[2];
    found.password_hash = match.groups[3];
    return found;
}

}  // namespace

std::vector<user> parse_user_lines(std::string_view output, const std::string& owner) {
    std::vector<user> users;
    int counter = 100;
    try {
        for_each_line(output, [&](std::string_view line) {
            const auto match = user_line_pattern().search(line);
            if (!match) return;
            user found = user_of(*match);
            LOG(debug) << "user found:" << found.name << " -- " << found.email;
            // The owner keeps the counter where it is, so the first other user is always 101.
            found.id = found.name == owner ? "1" : std::to_string(++counter);
            users.push_back(found);
        });
    } catch (const std::exception&) {
        LOG(error) << "Cannot parse user API output";
    }
    return users;
}

std::vector<user> parse_invitation_lines(std::string_view output) {
    std::vector<user> invitations;
    try {
        for_each_line(output, [&](std::string_view line) {
            const auto match = invitation_line_pattern().search(line);
            if (!match) return;
            invitations.push_back(user_of(*match));
            LOG(debug) << invitations.back().name << " -- " << invitations.back().email;
        });
    } catch (const std::exception&) {
        LOG(error) << "Cannot parse user API output";
    }
    return invitations;
}

// Only the columns the readers take are shown, from the name to the third column, never the
// line's start: a match may begin after a carriage return or a form feed, and what stands before
// it can be anything, a hash included.
std::string loggable_user_output(std::string_view output) {
    std::string shown;
    for_each_line(output, [&](std::string_view line) {
        auto match = user_line_pattern().search(line);
        if (!match) match = invitation_line_pattern().search(line);
        if (!match) return;
        shown.append(line.substr(match->begin(1), match->begin(3) - match->begin(1))).append("\n");
    });
    return shown;
}

}  // namespace HVS::users
