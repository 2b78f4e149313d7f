#pragma once
// Requests for the "sys" and "fs" commands as the cloud and a host send them, and the answers
// read back from the transaction.

#include <qvagent/Transaction.h>

#include <memory>
#include <string>
#include <vector>

/// "FAMILY:GUID:params...:base64(auth):base64(callback)", parsed as the pipeline parses it.
std::unique_ptr<Transaction> remote_request(const std::string& family, const std::string& guid,
                                            const std::vector<std::string>& params,
                                            const std::string& auth);
/// A local transaction with `params` and, when not empty, `auth` set as its auth info.
std::unique_ptr<Transaction> local_request(const std::vector<std::string>& params,
                                           const std::string& auth = "");

/// Runs the family's command on the transaction, as a dispatcher does.
void run_command(const std::string& family, Transaction& transaction);

/// Every response parameter, in order.
std::vector<std::string> responses(const Transaction& transaction);

/// Base64 of `text`.
std::string b64(const std::string& text);
