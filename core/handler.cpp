#include <qvagent/Handler.h>

#include <exception>
#include <memory>

#include "core/BaseCmd.h"
#include "core/Log.h"
#include "core/Response.h"
#include "core/thread_pool.h"

Handler::Handler() = default;

bool Handler::execute(std::shared_ptr<Transaction> transaction) {
    if (!transaction) {
        LOG(error) << "<Handler:execute> invalid parameter: Transaction";
        return false;
    }
    // The command replaces the method later; the task logs the family it was sent for. The
    // request's text is most of what a waiting task holds.
    const bool queued = hv::pool::thread_pool::instance()->call(
        [transaction, family = transaction->getMethod()] { threaded_execute(transaction, family); },
        transaction->getRequest().size());
    if (!queued) {
        LOG(error) << "Request " << transaction->getGuid()
                   << " refused: too many requests wait for a worker";
    }
    return queued;
}

namespace {

// A delivery failure must not end the worker: whatever leaves Response::send is logged here.
void deliver(Transaction* transaction) {
    try {
        Response::send(transaction);
    } catch (const std::exception& e) {
        LOG(error) << "Catch exception in response::send: " << e.what();
    } catch (...) {
        LOG(error) << "Catch unknown exception in response::send";
    }
}

}  // namespace

void Handler::threaded_execute(std::shared_ptr<Transaction> transaction, std::string family) {
    if (!transaction) {
        LOG(error)
            << "Error: <Handler:childProcess> fatal error: transaction object is not defined\n";
        return;
    }
    // An exception from the command leaves this task on purpose: the pool ends that worker.
    const std::unique_ptr<BaseCmd> command(BaseCmd::Create(family));
    command->execute(transaction.get());
    LOG(info) << "<Handler:execute> Handler '" << family << "'' finished ";
    if (transaction->getCode() == CODE_NOREPLY) {
        LOG(debug) << "Handler::childProcess() = CODE_NOREPLY";
        return;
    }
    LOG(debug) << "[Handler::threaded_execute] response in start sending";
    deliver(transaction.get());
    LOG(debug) << "[Handler::threaded_execute] response was sent";
}
