#include "CmdHandlers/sysCmd.h"

#include <qvagent/Transaction.h>

sysCmd::sysCmd() = default;

sysCmd::~sysCmd() = default;

void sysCmd::execute(Transaction* transaction) {
    transaction->setCode(CODE_FAILED);
    transaction->addResponseParam("not built");
}
