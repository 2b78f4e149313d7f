// Hosts that run tasks on the worker pool and watch its records in the log file (the test turns
// on the file sink at debug level).

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <boost/thread/thread.hpp>
#include <future>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/Log.h"
#include "core/thread_pool.h"
#include "tests/core/hosts/scenarios.h"

namespace {

using hv::pool::thread_pool;

int lines(const std::string& part) { return lines_containing(Log::log_file_pattern, part); }

// Sets its promise when the task that holds it is released.
struct release_signal {
    explicit release_signal(std::promise<void>& released) : released(released) {}
    ~release_signal() { released.set_value(); }
    std::promise<void>& released;
};

}  // namespace

// One worker more than the processor's threads finishes its task last, finds every other worker
// free when its park time runs out, and retires; each of the others stays.
int pool_retires_extra_workers(const arguments&) {
    thread_pool::set_park_time(std::chrono::milliseconds(20));
    Log::initialize_additional_log_sinks = true;
    thread_pool* pool = thread_pool::instance();
    const int cores = static_cast<int>(boost::thread::hardware_concurrency());
    const int base = thread_count();

    std::vector<std::promise<void>> gates(cores + 1);
    std::atomic<int> started{0};
    for (auto& gate : gates) {
        pool->call([&started, go = gate.get_future().share()] {
            ++started;
            go.wait();
        });
    }
    if (!eventually([&] { return started == cores + 1; })) return failed("not every task started");
    if (thread_count() != base + 1) return failed("expected exactly one thread more");

    for (int i = 0; i < cores; ++i) {
        gates[i].set_value();
        if (!eventually([&] { return lines("threadpool: wrapper end") == i + 1; })) {
            return failed("a worker with too few others free did not stay");
        }
    }
    gates[cores].set_value();
    if (!eventually([&] { return lines("threadpool: exception: killing thread") == 1; })) {
        return failed("the extra worker did not retire");
    }
    if (!eventually([&] { return thread_count() == base; })) return failed("no thread ended");
    if (lines("threadpool: wrapper end") != cores) return failed("the retiring worker stayed");
    return 0;
}

// Every worker is busy; one finishes and parks. The next task wakes that one, and no thread is
// started for it.
int pool_wakes_a_parked_worker(const arguments&) {
    Log::initialize_additional_log_sinks = true;
    thread_pool* pool = thread_pool::instance();
    const int cores = static_cast<int>(boost::thread::hardware_concurrency());
    std::promise<void> gate;
    const auto go = gate.get_future().share();
    std::atomic<int> started{0};
    for (int i = 0; i < cores; ++i) {
        pool->call([&started, go] {
            ++started;
            go.wait();
        });
    }
    std::promise<void> released;
    std::atomic<pid_t> parker{0};
    pool->call([&parker, holder = std::make_shared<release_signal>(released)] {
        parker = static_cast<pid_t>(syscall(SYS_gettid));
    });
    released.get_future().wait();
    if (!eventually([&] { return pool->parked_workers() == 1; })) return failed("no park seen");
    if (!eventually([&] { return started == cores; })) return failed("a task did not start");

    const int threads = thread_count();
    std::promise<pid_t> ran_on;
    pool->call([&ran_on] { ran_on.set_value(static_cast<pid_t>(syscall(SYS_gettid))); });
    const pid_t runner = ran_on.get_future().get();
    const int threads_after = thread_count();
    gate.set_value();
    if (runner != parker) return failed("the task did not run on the parked worker");
    if (threads_after != threads) return failed("a thread was started");
    // The submitter may set the token again before the woken worker counts itself free; then
    // that worker passes its next park at once and writes the record a second time.
    if (lines("threadpool: thread is needed") < 1) return failed("no wake-up record");
    return 0;
}

int pool_survives_throwing_tasks(const arguments&) {
    Log::initialize_additional_log_sinks = true;
    thread_pool* pool = thread_pool::instance();
    pool->call([] { throw std::runtime_error("task failed on purpose"); });
    pool->call([] { throw 42; });
    if (!eventually([] {
            return lines("threadpool: exception: task failed on purpose") == 1 &&
                   lines("threadpool: exception: unknown") == 1;
        })) {
        return failed("a throwing task's record is missing");
    }
    std::promise<void> ran;
    pool->call([&ran] { ran.set_value(); });
    if (ran.get_future().wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        return failed("the pool ran nothing after the throwing tasks");
    }
    return 0;
}

// Every worker that the pool may start is busy: the further tasks are queued, and no thread is
// started for them.
int pool_holds_tasks_beyond_its_limit(const arguments&) {
    const int limit = thread_pool::worker_limit();
    std::promise<void> gate;
    const auto go = gate.get_future().share();
    std::atomic<int> started{0};
    std::atomic<int> done{0};
    const auto submit = [&] {
        thread_pool::instance()->call([&started, &done, go] {
            ++started;
            go.wait();
            ++done;
        });
    };
    // Once the first task runs, the pool has its first workers, and the process's other threads
    // (a sanitizer's among them) stay as they are.
    submit();
    if (!eventually([&] { return started == 1; })) return failed("the first task never ran");
    const int first_workers = std::max(1, static_cast<int>(boost::thread::hardware_concurrency()));
    const int other_threads = thread_count() - first_workers;
    for (int i = 1; i < limit + 100; ++i) submit();
    // Threads start within `call`, so the count is final here.
    const int threads = thread_count() - other_threads;
    const bool limit_started = eventually([&] { return started == limit; });
    gate.set_value();
    if (threads != limit) {
        return failed("expected " + std::to_string(limit) + " workers, not " +
                      std::to_string(threads));
    }
    if (!limit_started) return failed("not every worker started");
    if (!eventually([&] { return done == limit + 100; })) return failed("a queued task never ran");
    return 0;
}

int pool_releases_tasks_before_parking(const arguments&) {
    std::promise<void> released;
    thread_pool::instance()->call([holder = std::make_shared<release_signal>(released)] {});
    if (released.get_future().wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        return failed("the finished task is still held while its worker parks");
    }
    return 0;
}

// "busy": the task never reaches an interruption point; "waiting": it sleeps between records.
int exit_while_a_task_logs(const arguments& args) {
    const bool waiting = !args.empty() && args[0] == "waiting";
    Log::initialize_additional_log_sinks = true;
    static std::atomic<bool> running{false};  // the task outlives this function
    thread_pool::instance()->call([waiting] {
        for (long i = 0;; ++i) {
            LOG(info) << "task still running " << i;
            running = true;
            if (waiting) boost::this_thread::sleep_for(boost::chrono::milliseconds(1));
        }
    });
    if (!eventually([&] { return running.load(); })) return failed("the task never ran");
    return 7;
}
