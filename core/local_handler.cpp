#include <qvagent/Handler.h>

#include <memory>

#include "core/BaseCmd.h"
#include "core/Log.h"

LocalHandler::LocalHandler(const std::string& family) : family(family) {}

std::string LocalHandler::execute(std::shared_ptr<Transaction> transaction) {
    if (!transaction) {
        LOG(error) << "Error: <LocalHandler> fatal error: transaction object is not defined";
        return {};
    }
    const std::unique_ptr<BaseCmd> command(BaseCmd::Create(family));
    command->execute(transaction.get());
    LOG(info) << "<LocalHandler:execute> Handler '" << family << "'' finished ";
    std::string answer;
    if (transaction->getCode() != CODE_NOREPLY) transaction->getResponseParam(0, answer);
    return answer;
}
