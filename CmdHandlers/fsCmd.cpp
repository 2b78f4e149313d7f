#include "CmdHandlers/fsCmd.h"

#include <qvagent/Transaction.h>

#include "CmdHandlers/authentication.h"
#include "CmdHandlers/command_arguments.h"
#include "CmdHandlers/fs_operations.h"
#include "core/Log.h"

namespace fs_operations {

operation find(const std::string& word) {
    static const struct {
        const char* word;
        operation run;
    } operations[] = {
        {"upload", send_file},
        {"download", download},
        {"validatefile", validate_file},
    };
    for (const auto& entry : operations) {
        if (word == entry.word) return entry.run;
    }
    return nullptr;
}

}  // namespace fs_operations

namespace {

void run_operation(Transaction& transaction, const command_arguments& arguments,
                   std::string& pending) {
    // A remote request can have any shared file sent anywhere: it needs a known caller.
    if (!transaction.isLocalTransaction()) {
        const Authentication caller = authenticate_caller(transaction.getAuthInfo());
        if (!caller.accepted) {
            pending = caller.refusal;
            return;
        }
    }
    const auto word = arguments.argument(0);
    if (!word) {
        pending = "fscmd: getRequestParam(0) failed";
        LOG(error) << "<fscmd::execute> getRequestParam(0) failed";
        return;
    }
    LOG(debug) << "fscmd:operation=" << *word;
    if (const auto run = fs_operations::find(*word)) return run(transaction, arguments, pending);
    pending = "operation unknown: " + *word;
    LOG(error) << "<fscmd::execute> unknown operation" << *word;
}

}  // namespace

fsCmd::fsCmd() = default;
fsCmd::~fsCmd() = default;

void fsCmd::execute(Transaction* transaction) {
    transaction->setMoniker("/root/devices");
    transaction->setBodyType("download");
    transaction->setCode(CODE_FAILED);
    std::string pending = "filesystem command failed";
    run_operation(*transaction, command_arguments(*transaction), pending);
    LOG(debug) << "fscmd: response: " << pending;
    transaction->addResponseParam(pending);
}
