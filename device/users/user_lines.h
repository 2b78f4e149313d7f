#pragma once
// Reading the user tool's "-list" output. Pure functions: the caller runs the tool.
//
// Each line, with its line feed, is matched on its own, so that a line of unexpected shape can
// never take columns from the next one. Safe to call from several threads at once.

#include <string>
#include <string_view>
#include <vector>

#include "device/records.h"

namespace HVS::users {

/// The sharing users of the listing in its order, ids given as the listing does: "1" for a name
/// equal to `owner` (exactly), "101", "102", ... for the others. Invitation lines are not users.
/// On a parse exception: an error record and the users gathered so far.
std::vector<user> parse_user_lines(std::string_view output, const std::string& owner);

/// The invitation entries ("*email_invite*") of the listing in its order, with empty ids.
std::vector<user> parse_invitation_lines(std::string_view output);

/// The listing as it may be logged: of each user and invitation line only its name and e-mail
/// columns with the white space after each, one line each; everything before the name, from the
/// third column on and every other line is left out, so that no hash or password is shown,
/// whatever else the line holds.
std::string loggable_user_output(std::string_view output);

}  // namespace HVS::users
