#include "CmdHandlers/pvlCmd.h"

#include <qvagent/Transaction.h>

pvlCmd::pvlCmd() = default;

pvlCmd::~pvlCmd() = default;

void pvlCmd::execute(Transaction* transaction) {
    transaction->setCode(CODE_FAILED);
    transaction->addResponseParam("not built");
}
