// The "sys" operations beyond the sharing users: local sessions, remote users and unregistering.

#include <qvagent/Token.h>
#include <qvagent/Transaction.h>

#include "CmdHandlers/command_arguments.h"
#include "CmdHandlers/sys_operations.h"
#include "CmdHandlers/token_creation.h"
#include "CmdHandlers/token_folder.h"
#include "CmdHandlers/token_store.h"
#include "core/Log.h"
#include "device/tools/run_tool.h"
#include "device/users/local_access.h"
#include "device/users/users.h"

namespace sys_operations {

void unregister(Transaction& transaction, const command_arguments&, std::string& result) {
    LOG(debug) << "We will call unregister";
    // The first command ends the daemon that hosts the agent; the tool's status decides.
    if (HVS::run_shell("kill -TERM `pidof qvagentd` | quorvane_unregister") == 0) {
        transaction.setCode(CODE_OK);
        result = "success";
    } else {
        transaction.setCode(CODE_FAILED);
        result = "unregister failed";
    }
}

void init_local_session(Transaction& transaction, const command_arguments& arguments,
                        std::string& result) {
    const auto name = arguments.argument(1);
    const auto token = name ? arguments.argument(2) : std::nullopt;
    if (!token) return missing_arguments_of_update(result);
    LOG(debug) << "syscmd:initlocalsession " << *name << " and token ";
    const auto session = create_session(*name, *token);
    // The local side refuses a page from an origin it was not told of: such a session is of no
    // use, and goes again.
    if (session && !HVS::set_porvik_allow_origin()) {
        // Held as by every use of a session; the session goes even when the lock cannot be had.
        const auto lock = token_folder_lock::acquire();
        if (lock) {
            remove_session(lock->folder(), *session);
        } else {
            Token::RemoveToken(*session);
        }
        transaction.setCode(CODE_FAILED);
        result = "failure";
        return;
    }
    transaction.setCode(session ? CODE_OK : CODE_FAILED);
    result = session ? "success" : "failure";
}

void add_remote_user(Transaction& transaction, const command_arguments& arguments,
                     std::string& result) {
    const auto name = arguments.argument(1);
    if (!name) return missing_arguments_of_update(result);
    LOG(debug) << "syscmd:addremoteused " << *name;
    const bool added = HVS::users::add_remote_user(*name);
    transaction.setCode(added ? CODE_OK : CODE_FAILED);
    result = added ? "success" : "failure";
}

}  // namespace sys_operations
