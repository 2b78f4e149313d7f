// A plug-in of a host that loads the agent only when it needs it: loading this loads the library.

#include <qvagent/qvagent.h>

#include <chrono>
#include <memory>
#include <thread>

/// Hands `line` over as a remote request and returns once its reply has gone.
extern "C" __attribute__((visibility("default"))) void answer_request(const char* line) {
    const auto transaction = std::make_shared<Transaction>(line, false);
    Handler().execute(transaction);
    // The task holds its share until the reply has been posted.
    while (transaction.use_count() > 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
