#include <qvagent/Handler.h>

#include <exception>
#include <memory>

#include "core/BaseCmd.h"
#include "core/Log.h"
#include "core/Response.h"
#include "core/request_memory.h"
#include "core/thread_pool.h"

static_assert(Transaction::max_request_length <= request_memory::line_length,
              "every request that is parsed can be charged");

namespace {

void run_request(const std::shared_ptr<Transaction>& transaction, const std::string& family,
                 request_memory::charge* charge);

}  // namespace

Handler::Handler() = default;

bool Handler::execute(std::shared_ptr<Transaction> transaction) {
    if (!transaction) {
        LOG(error) << "<Handler:execute> invalid parameter: Transaction";
        return false;
    }
    const std::size_t length = transaction->getRequest().size();
    std::shared_ptr<request_memory::charge> charge = request_memory::charge::accept(length);
    if (!charge) {
        LOG(error) << "Request " << transaction->getGuid()
                   << " refused: the requests waiting for a worker hold too much memory";
        return false;
    }
    // The command replaces the method later; the task logs the family it was sent for. The
    // request's text is most of what a waiting task holds. A task dropped unrun gives its
    // charge back as it goes.
    const bool queued = hv::pool::thread_pool::instance()->call(
        [transaction, family = transaction->getMethod(), charge] {
            run_request(transaction, family, charge.get());
        },
        length);
    if (!queued) {
        LOG(error) << "Request " << transaction->getGuid()
                   << " refused: too many requests wait for a worker";
    }
    return queued;
}

void Handler::threaded_execute(std::shared_ptr<Transaction> transaction, std::string family) {
    run_request(transaction, family, nullptr);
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

// Runs the command within the request's charge, which is given back with the request's text
// before the reply is posted: a post that waits on a slow peer holds only the reply.
void run_request(const std::shared_ptr<Transaction>& transaction, const std::string& family,
                 request_memory::charge* charge) {
    if (!transaction) {
        LOG(error)
            << "Error: <Handler:childProcess> fatal error: transaction object is not defined\n";
        return;
    }
    if (charge) charge->start();
    // An exception from the command leaves this task on purpose: the pool ends that worker.
    const std::unique_ptr<BaseCmd> command(BaseCmd::Create(family));
    command->execute(transaction.get());
    transaction->releaseRequest();
    if (charge) charge->release();
    LOG(info) << "<Handler:execute> Handler '" << family << "'' finished ";
    if (transaction->getCode() == CODE_NOREPLY) {
        LOG(debug) << "Handler::childProcess() = CODE_NOREPLY";
        return;
    }
    LOG(debug) << "[Handler::threaded_execute] response in start sending";
    deliver(transaction.get());
    LOG(debug) << "[Handler::threaded_execute] response was sent";
}

}  // namespace
