#include "CmdHandlers/sysCmd.h"

#include <qvagent/Transaction.h>

#include "CmdHandlers/authentication.h"
#include "CmdHandlers/command_arguments.h"
#include "CmdHandlers/sys_operations.h"
#include "core/Log.h"

namespace sys_operations {

operation find(const std::string& word) {
    static const struct {
        const char* word;
        operation run;
    } operations[] = {
        {"unregister", unregister},
        {"adduser", add_user},
        {"deleteuser", delete_user},
        {"updateuser", update_user},
        {"inviteuser", invite_user},
        {"confirminvite", confirm_invite},
        {"initlocalsession", init_local_session},
        {"addremoteuser", add_remote_user},
    };
    for (const auto& entry : operations) {
        if (word == entry.word) return entry.run;
    }
    return nullptr;
}

}  // namespace sys_operations

namespace {

void run_operation(Transaction& transaction, const command_arguments& arguments,
                   const std::string& word, std::string& result) {
    const std::string operation_word = trimmed(word);
    if (const auto run = sys_operations::find(operation_word)) {
        return run(transaction, arguments, result);
    }
    LOG(error) << "syscmd: unknown operation: " << operation_word;
    result = "operation unknown";
}

}  // namespace

sysCmd::sysCmd() = default;
sysCmd::~sysCmd() = default;

void sysCmd::execute(Transaction* transaction) {
    LOG(info) << "syscmd:execute(Transaction *const pTx) start";
    transaction->setMoniker("/root/devices");
    transaction->setMethod("userstate");
    transaction->setBodyType("jobstate");
    std::string result = "system command failed";

    const command_arguments arguments(*transaction);
    const auto word = arguments.argument(0);
    if (!word) {
        LOG(error) << "syscmd: getRequestParam() failed";
        result = "getRequestParam() failed";
    } else if (const Authentication caller = authenticate_caller(transaction->getAuthInfo());
               !caller.accepted) {
        // Every operation, unregister included, and local requests too, need a known caller.
        transaction->addResponseParam(caller.refusal);
        transaction->setCode(CODE_FAILED);
        return;
    } else {
        run_operation(*transaction, arguments, *word, result);
    }
    transaction->addResponseParam(result);
}
