// qvagentd's serving loop with its long limits shortened, so that a test reaches them in seconds:
// `short_limits_host POST_MILLISECONDS QUEUE_TASKS QUEUE_BYTES [TRANSFER_SECONDS]`.
//
// The post limit replaces the reply post's base of 120 s; the next two bound the wait queue in
// place of 1000 requests and 16 MiB; the last, when given, stands for each of an "fs upload"
// transfer's limits (30 s to connect, 60 s below the floor speed, the base of 120 s). Everything
// else is the daemon's own.

#include <chrono>
#include <cstdlib>

#include "CmdHandlers/fs_operations.h"
#include "CmdHandlers/transfer_tool_call.h"
#include "core/Response.h"
#include "core/thread_pool.h"
#include "platform/qvagentd/serve.h"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) return 2;
    Response::set_base_time_limit(std::chrono::milliseconds(std::atoll(argv[1])));
    hv::pool::thread_pool::set_queue_bound(std::strtoull(argv[2], nullptr, 10),
                                           std::strtoull(argv[3], nullptr, 10));
    if (argc == 5) {
        const std::chrono::seconds transfer(std::atoll(argv[4]));
        fs_operations::set_transfer_limits({transfer, transfer, 1024, transfer});
    }
    return serve(false);
}
