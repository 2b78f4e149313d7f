// The "sys" operations on sharing users: add, delete, update, invite and confirm an invitation.

#include <qvagent/Transaction.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <vector>

#include "CmdHandlers/command_arguments.h"
#include "CmdHandlers/sys_operations.h"
#include "core/Log.h"
#include "core/base64.h"
#include "device/users/users.h"

namespace sys_operations {
namespace {

// The arguments at `indices`, read in order; nothing from the first missing one on.
std::optional<std::vector<std::string>> read(const command_arguments& arguments,
                                             std::initializer_list<int> indices) {
    std::vector<std::string> values;
    for (const int index : indices) {
        auto value = arguments.argument(index);
        if (!value) return std::nullopt;
        values.push_back(std::move(*value));
    }
    return values;
}

// The password data is base64 of the hexadecimal NT hash, maybe followed by ":" and more.
std::string nt_hash_of(const std::string& password_data) {
    std::string hash = base64_decode(password_data);
    hash.erase(std::min(hash.find(':'), hash.size()));
    for (char& c : hash) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return hash;
}

void report(Transaction& transaction, const std::string& tagged, int status, std::string& result) {
    if (status == 0) {
        LOG(debug) << tagged << " success";
        transaction.setCode(CODE_OK);
        result = "success";
    } else {
        LOG(error) << tagged << " failed with code=" << status;
        transaction.setCode(CODE_FAILED);
    }
}

const char* const update_text =
    "Update User: error reading username/password/email params from request";

}  // namespace

void missing_arguments_of_update(std::string& result) {
    LOG(error) << "syscmd:" << update_text;
    result = update_text;
}

void add_user(Transaction& transaction, const command_arguments& arguments, std::string& result) {
    const auto values = read(arguments, {1, 2, 3});
    if (!values) {
        result = "Add User: error reading username/password/email params from request";
        return;
    }
    const std::string& name = (*values)[0];
    LOG(debug) << "syscmd:AddUser " << name;
    const int status = HVS::users::add_user_using_nthashed_password(name, nt_hash_of((*values)[1]),
                                                                    trimmed((*values)[2]));
    report(transaction, "syscmd:AddUser " + name, status, result);
}

void delete_user(Transaction& transaction, const command_arguments& arguments,
                 std::string& result) {
    // Index 2 is not used, and peers rely on the closing fields of a remote request for it.
    const auto name = arguments.argument(1);
    if (!name || !arguments.field(2)) {
        result = "Delete User: error reading username/password params from request";
        return;
    }
    LOG(debug) << "syscmd:DelUser " << *name;
    report(transaction, "syscmd:DelUser " + *name, HVS::users::remove_user(*name), result);
}

void update_user(Transaction& transaction, const command_arguments& arguments,
                 std::string& result) {
    const auto values = read(arguments, {1, 2, 3});
    if (!values) return missing_arguments_of_update(result);
    const std::string& name = (*values)[0];
    LOG(debug) << "syscmd:UpdateUser " << name;
    const int status = HVS::users::update_user_using_nthashed_password(
        name, nt_hash_of((*values)[1]), (*values)[2]);
    report(transaction, "syscmd:UpdateUser " + name, status, result);
}

void invite_user(Transaction& transaction, const command_arguments& arguments,
                 std::string& result) {
    const auto received = arguments.argument(1);
    if (!received) {
        const char* text = "Invite User: error reading temp_name/email params from request";
        LOG(error) << "syscmd:" << text;
        result = text;
        return;
    }
    LOG(debug) << "syscmd:InviteUser " << *received;
    const std::string email = trimmed(*received);
    report(transaction, "syscmd:InviteUser " + email, HVS::users::add_user_by_email(email), result);
}

void confirm_invite(Transaction& transaction, const command_arguments& arguments,
                    std::string& result) {
    const auto values = read(arguments, {1, 2, 3});
    if (!values) return missing_arguments_of_update(result);
    const std::string& name = (*values)[0];
    const std::string email = trimmed((*values)[2]);
    LOG(debug) << "syscmd:confirminvite " << name;
    HVS::users::remove_user(email);
    const int status =
        HVS::users::add_user_using_nthashed_password(name, nt_hash_of((*values)[1]), email);
    report(transaction, "syscmd:confirminvite " + name, status, result);
}

}  // namespace sys_operations
