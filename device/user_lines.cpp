#include "device/user_lines.h"

#include <boost/regex.hpp>
#include <optional>

#include "core/Log.h"

namespace HVS::users {
namespace {

// The e-mail column takes any non-blank text, so that "+" or "-" in an address hides nothing.
const boost::regex& user_line_pattern() {
    static const boost::regex pattern(R"(^([a-zA-Z0-9\@._-]+)\s+(\S*)\s+([\w0-9]*)\s+?)");
    return pattern;
}

const boost::regex& invitation_line_pattern() {
    static const boost::regex pattern(R"(^(\*email_invite\*)\s+(\S*)\s+([\w0-9]*)\s+?)");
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

std::optional<boost::cmatch> match_line(std::string_view line, const boost::regex& pattern) {
    boost::cmatch match;
    if (!boost::regex_search(line.data(), line.data() + line.size(), match, pattern)) {
        return std::nullopt;
    }
    return match;
}

user user_of(const boost::cmatch& match) {
    user found;
    found.name = match[1].str();
    found.email = match[2].str();
    found.password_hash = match[3].str();
    return found;
}

}  // namespace

std::vector<user> parse_user_lines(std::string_view output, const std::string& owner) {
    std::vector<user> users;
    int counter = 100;
    try {
        for_each_line(output, [&](std::string_view line) {
            const auto match = match_line(line, user_line_pattern());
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
            const auto match = match_line(line, invitation_line_pattern());
            if (!match) return;
            invitations.push_back(user_of(*match));
            LOG(debug) << invitations.back().name << " -- " << invitations.back().email;
        });
    } catch (const std::exception&) {
        LOG(error) << "Cannot parse user API output";
    }
    return invitations;
}

std::string loggable_user_output(std::string_view output) {
    std::string shown;
    for_each_line(output, [&](std::string_view line) {
        auto match = match_line(line, user_line_pattern());
        if (!match) match = match_line(line, invitation_line_pattern());
        if (match)
            shown.append(line.substr(0, static_cast<std::size_t>(match->position(3)))).append("\n");
    });
    return shown;
}

}  // namespace HVS::users
