#include "tests/CmdHandlers/command_requests.h"

#include "core/BaseCmd.h"
#include "core/base64.h"

std::unique_ptr<Transaction> remote_request(const std::string& family, const std::string& guid,
                                            const std::vector<std::string>& params,
                                            const std::string& auth) {
    std::string text = family + ":" + guid;
    for (const auto& param : params) text += ":" + param;
    text += ":" + b64(auth) + ":" + b64("http://127.0.0.1:9/reply");
    return std::make_unique<Transaction>(text, false);
}

std::unique_ptr<Transaction> local_request(const std::vector<std::string>& params,
                                           const std::string& auth) {
    auto transaction = std::make_unique<Transaction>("", true);
    for (const auto& param : params) transaction->addRequestParam(param);
    if (!auth.empty()) transaction->setAuthInfo(auth);
    return transaction;
}

void run_command(const std::string& family, Transaction& transaction) {
    const std::unique_ptr<BaseCmd> command(BaseCmd::Create(family));
    command->execute(&transaction);
}

std::vector<std::string> responses(const Transaction& transaction) {
    std::vector<std::string> all;
    for (std::string one; transaction.getResponseParam(static_cast<int>(all.size()), one);) {
        all.push_back(one);
    }
    return all;
}

std::string b64(const std::string& text) { return base64_encode(text); }
