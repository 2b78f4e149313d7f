#pragma once
// The operations of the "sys" command, one function each, run after the caller was
// authenticated. Each reads its own arguments, calls the device and sets the transaction's code;
// it leaves the answer in `result`, which the command adds as the one response parameter. An
// operation whose arguments are missing sets no code and calls nothing. Any thread; no state.

#include <string>

class Transaction;
class command_arguments;

namespace sys_operations {

using operation = void (*)(Transaction& transaction, const command_arguments& arguments,
                           std::string& result);

/// The operation named by `word` (exact comparison), or null.
operation find(const std::string& word);

void unregister(Transaction&, const command_arguments&, std::string& result);
void add_user(Transaction&, const command_arguments&, std::string& result);
void delete_user(Transaction&, const command_arguments&, std::string& result);
void update_user(Transaction&, const command_arguments&, std::string& result);
void invite_user(Transaction&, const command_arguments&, std::string& result);
void confirm_invite(Transaction&, const command_arguments&, std::string& result);
void init_local_session(Transaction&, const command_arguments&, std::string& result);
void add_remote_user(Transaction&, const command_arguments&, std::string& result);

/// Answers the missing arguments of the operations that share the "Update User" text.
void missing_arguments_of_update(std::string& result);

}  // namespace sys_operations
