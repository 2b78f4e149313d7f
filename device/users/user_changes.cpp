// Adding, changing and removing sharing users through the router's user tool.

#include <algorithm>
#include <cctype>
#include <string_view>

#include "core/Log.h"
#include "device/tools/run_tool.h"
#include "device/users/local_access.h"
#include "device/users/users.h"

namespace HVS::users {
namespace {

const std::string user_tool(words::user_tool);

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_line_break(char c) { return c == '\n' || c == '\r'; }

bool has_blank(std::string_view text) { return std::any_of(text.begin(), text.end(), is_blank); }

// Blanks at an address's ends change no column of the listing; blanks inside it would.
bool has_inner_blank(std::string_view text) {
    const auto first = std::find_if_not(text.begin(), text.end(), is_blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), is_blank).base();
    return first < last && std::any_of(first, last, is_blank);
}

// The tool lists a user as one line of blank-separated columns; a value that would add a column
// or start a line of its own could hide a user or forge one.
bool fits_the_listing(const std::string& name, const std::string& hash, const std::string& email) {
    if (!has_blank(name) && !has_blank(hash) && !has_inner_blank(email) &&
        std::none_of(email.begin(), email.end(), is_line_break)) {
        return true;
    }
    LOG(error) << "Refused user change: white space in the user name, hash or e-mail address";
    return false;
}

// The command as it may be logged: the value after "-password" is never shown.
std::string loggable_command(const std::vector<std::string>& argv) {
    std::string command;
    bool secret = false;
    for (const auto& argument : argv) {
        if (!secret) command.append(command.empty() ? "" : " ").append(argument);
        secret = argument == words::user_password_option;
    }
    return command;
}

std::vector<std::string> change_argv(std::string_view action, const std::string& name,
                                     const std::string& hash, const std::string& email) {
    return {user_tool,
            std::string(action),
            std::string(words::user_id_option),
            name,
            std::string(words::user_email_option),
            email,
            std::string(words::user_password_option),
            hash};
}

int add(const std::string& name, const std::string& hash, const std::string& email) {
    if (!fits_the_listing(name, hash, email)) return -1;
    const auto argv = change_argv(words::user_add, name, hash, email);
    LOG(debug) << loggable_command(argv);
    return HVS::run_tool(argv);
}

int update(const std::string& name, const std::string& hash, const std::string& email,
           bool hashed_here) {
    if (!fits_the_listing(name, hash, email)) return -1;
    const auto argv = change_argv(words::user_update, name, hash, email);
    LOG(debug) << "update user command " << loggable_command(argv);
    if (hashed_here) LOG(debug) << "MD4 password: ";
    return HVS::run_tool(argv);
}

}  // namespace

int add_user(const std::string& name, const std::string& password, const std::string& email) {
    return add(name, make_md4_password(password), email);
}

int update_user(const std::string& name, const std::string& password, const std::string& email) {
    return update(name, make_md4_password(password), email, true);
}

int add_user_using_nthashed_password(const std::string& name, const std::string& nt_hash,
                                     const std::string& email) {
    return add(name, nt_hash, email);
}

int update_user_using_nthashed_password(const std::string& name, const std::string& nt_hash,
                                        const std::string& email) {
    return update(name, nt_hash, email, false);
}

int remove_user(const std::string& name) {
    const std::vector<std::string> argv = {user_tool, std::string(words::user_delete),
                                           std::string(words::user_id_option), name};
    LOG(debug) << "delete user command : " << loggable_command(argv);
    const int status = HVS::run_tool(argv);
    const bool unlisted = remove_remote_user(name);
    return status != 0 || unlisted ? status : -1;
}

int add_user_by_email(const std::string& email) {
    const int status =
        add(std::string(words::email_invite), std::string(words::invitation_password), email);
    if (status == 0) HVS::restart_remote();
    return status;
}

}  // namespace HVS::users
