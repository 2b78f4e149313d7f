#pragma once
// The operations of the "fs" command, one function each, run after the common start. Each sets
// the reply words and code of its own and leaves the text that the command appends last in
// `pending`. Any thread; no state. File-system queries that fail are answered, not thrown.

#include <string>

class Transaction;
class command_arguments;
struct transfer_limits;

namespace fs_operations {

using operation = void (*)(Transaction& transaction, const command_arguments& arguments,
                           std::string& pending);

/// The operation named by `word` (exact comparison), or null.
operation find(const std::string& word);

/// "fs upload": sends a device file to the cloud through the transfer tool (not the multipart
/// upload, which writes into the device).
void send_file(Transaction&, const command_arguments&, std::string& pending);
void download(Transaction&, const command_arguments&, std::string& pending);
void validate_file(Transaction&, const command_arguments&, std::string& pending);

/// The bounds of every "fs upload" that starts afterwards (see `transfer_limits`); tests shorten
/// them. Thread-safe.
void set_transfer_limits(const transfer_limits& limits);

}  // namespace fs_operations
