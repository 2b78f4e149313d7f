#include "CmdHandlers/fsCmd.h"

#include <qvagent/Transaction.h>

fsCmd::fsCmd() = default;

fsCmd::~fsCmd() = default;

void fsCmd::execute(Transaction* transaction) {
    transaction->setCode(CODE_FAILED);
    transaction->addResponseParam("not built");
}
