// qvagentd's serving loop with its long limits shortened, so that a test reaches them in seconds:
// `short_limits_host POST_MILLISECONDS QUEUE_TASKS QUEUE_BYTES`.
//
// The post limit replaces the reply post's base of 120 s; the other two bound the wait queue in
// place of 1000 requests and 16 MiB. Everything else is the daemon's own.

#include <chrono>
#include <cstdlib>

#include "core/Response.h"
#include "core/thread_pool.h"
#include "platform/qvagentd/serve.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    Response::set_base_time_limit(std::chrono::milliseconds(std::atoll(argv[1])));
    hv::pool::thread_pool::set_queue_bound(std::strtoull(argv[2], nullptr, 10),
                                           std::strtoull(argv[3], nullptr, 10));
    return serve(false);
}
