#pragma once
// The two ways a host runs a transaction.
//
// Handler: remote transactions. execute() queues a task on the worker pool and returns at once;
// the task runs the command named by the request's family and, unless the command stored
// CODE_NOREPLY, posts the reply envelope to the transaction's callback URL. One Handler may be
// used from any thread, any number of times; it keeps no state.
//
// LocalHandler: local transactions, run on the caller's thread. The answer is the command's
// response parameter 0 ("" when there is none or the code is CODE_NOREPLY); nothing is posted.
//
// Failure: an exception that leaves a command ends only the worker that ran it (remote, no
// reply) or reaches the caller of LocalHandler::execute (local).

#include <qvagent/Transaction.h>
#include <qvagent/export.h>

#include <memory>
#include <string>

class QVAGENT_API Handler {
  public:
    Handler();
    /// False, queuing nothing, for an empty pointer, and for a request that would have to wait
    /// while 1000 requests or 16 MiB of request text wait already: it is refused at once, with
    /// an error record, and gets no reply. A failure to start a worker thread throws.
    bool execute(std::shared_ptr<Transaction> transaction);
    /// The body of the pool task; `family` is the request's family, copied at submission.
    static void threaded_execute(std::shared_ptr<Transaction> transaction, std::string family);
};

class QVAGENT_API LocalHandler {
  public:
    /// Every transaction this handler runs goes to the command of `family`.
    explicit LocalHandler(const std::string& family);
    /// "" for an empty pointer.
    std::string execute(std::shared_ptr<Transaction> transaction);

  private:
    std::string family;
};
