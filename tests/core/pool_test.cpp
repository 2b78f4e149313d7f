#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/nvram_helpers.h"
#include "core/thread_pool.h"
#include "tests/core/host_process.h"
#include "tests/support/scratch_folder.h"

namespace {

using hv::pool::thread_pool;

// Counts down to zero and lets waiters through then.
class Latch {
  public:
    explicit Latch(int count) : count(count) {}
    void count_down() {
        std::lock_guard<std::mutex> hold(lock);
        if (--count == 0) zero.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> hold(lock);
        zero.wait(hold, [this] { return count == 0; });
    }

  private:
    std::mutex lock;
    std::condition_variable zero;
    int count;
};

TEST(Pool, RunsEveryTaskOnceOffTheSubmittersWhenManySubmitAtOnce) {
    constexpr int submitters = 8;
    constexpr int per_submitter = 500;
    std::vector<std::atomic<int>> runs(submitters * per_submitter);
    std::vector<std::thread::id> submitter_ids(submitters);
    std::atomic<int> on_a_submitter{0};
    Latch done(submitters * per_submitter);

    std::vector<std::thread> threads;
    for (int s = 0; s < submitters; ++s) {
        threads.emplace_back([&, s] {
            submitter_ids[s] = std::this_thread::get_id();
            for (int i = 0; i < per_submitter; ++i) {
                thread_pool::instance()->call([&, task = s * per_submitter + i] {
                    ++runs[task];
                    if (std::find(submitter_ids.begin(), submitter_ids.end(),
                                  std::this_thread::get_id()) != submitter_ids.end()) {
                        ++on_a_submitter;
                    }
                    done.count_down();
                });
            }
        });
    }
    for (auto& thread : threads) thread.join();
    done.wait();
    for (std::size_t task = 0; task < runs.size(); ++task) EXPECT_EQ(runs[task], 1) << task;
    EXPECT_EQ(on_a_submitter, 0);
}

// With every worker busy and no more allowed, the further tasks wait their turn and all run.
TEST(Pool, RunsTheTasksBeyondItsWorkerLimitOnceWorkersFinish) {
    const int limit = thread_pool::worker_limit();
    const int tasks = limit + 100;
    Latch limit_started(limit);
    Latch all_done(tasks);
    std::mutex gate_lock;
    std::condition_variable gate;
    bool open = false;
    std::vector<int> started;
    for (int i = 0; i < tasks; ++i) {
        thread_pool::instance()->call([&, i] {
            std::unique_lock<std::mutex> hold(gate_lock);
            started.push_back(i);
            hold.unlock();
            if (i < limit) limit_started.count_down();
            hold.lock();
            gate.wait(hold, [&] { return open; });
            hold.unlock();
            all_done.count_down();
        });
    }
    limit_started.wait();
    {
        std::lock_guard<std::mutex> hold(gate_lock);
        // Only the first tasks found a worker; the others were still queued.
        std::vector<int> first(started);
        std::sort(first.begin(), first.end());
        std::vector<int> expected(limit);
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(first, expected);
        open = true;
    }
    gate.notify_all();
    all_done.wait();
    std::sort(started.begin(), started.end());
    std::vector<int> every(tasks);
    std::iota(every.begin(), every.end(), 0);
    EXPECT_EQ(started, every);
}

// The worker that would have taken the next waiting task ends instead: another takes its place.
TEST(Pool, GivesTheWaitingTasksAWorkerWhenOneEndsByAnException) {
    const int limit = thread_pool::worker_limit();
    Latch all_busy(limit);
    std::promise<void> throw_now;
    std::promise<void> release;
    thread_pool::instance()->call([&all_busy, go = throw_now.get_future().share()] {
        all_busy.count_down();
        go.wait();
        throw std::runtime_error("ends its worker");
    });
    const auto others_go = release.get_future().share();
    for (int i = 1; i < limit; ++i) {
        thread_pool::instance()->call([&all_busy, others_go] {
            all_busy.count_down();
            others_go.wait();
        });
    }
    all_busy.wait();
    std::atomic<int> ran{0};
    std::promise<void> all_ran;
    for (int i = 0; i < 10; ++i) {
        thread_pool::instance()->call([&ran, &all_ran] {
            if (++ran == 10) all_ran.set_value();
        });
    }
    throw_now.set_value();
    const auto status = all_ran.get_future().wait_for(std::chrono::seconds(20));
    const int ran_while_blocked = ran;
    release.set_value();
    EXPECT_EQ(status, std::future_status::ready) << ran_while_blocked << " of 10 waiting tasks ran";
}

// These need a pool of their own, made afresh in a host process, and watch its debug records.
class PoolHost : public ::testing::Test {
  protected:
    void SetUp() override {
        nvram_set_value("qvagent_log_to_file", "yes");
        nvram_set_value("qvagent_log_level", "debug");
    }
    HostRun run(const std::vector<std::string>& args) {
        return run_core_host(args, root / "output");
    }
    ScratchRoot root;
};

TEST_F(PoolHost, RetiresAParkedWorkerOnlyWhenEnoughOthersAreFree) {
    const HostRun host = run({"pool-retires-extra-workers"});
    EXPECT_TRUE(host.exited_with(0)) << host.output;
}

TEST_F(PoolHost, WakesAParkedWorkerRatherThanStartingAThread) {
    const HostRun host = run({"pool-wakes-a-parked-worker"});
    EXPECT_TRUE(host.exited_with(0)) << host.output;
}

TEST_F(PoolHost, EndsOnlyTheWorkerWhoseTaskThrows) {
    const HostRun host = run({"pool-survives-throwing-tasks"});
    EXPECT_TRUE(host.exited_with(0)) << host.output;
}

TEST_F(PoolHost, StartsNoThreadBeyondItsWorkerLimit) {
    const HostRun host = run({"pool-holds-tasks-beyond-its-limit"});
    EXPECT_TRUE(host.exited_with(0)) << host.output;
}

TEST_F(PoolHost, ReleasesAFinishedTaskBeforeItsWorkerParks) {
    const HostRun host = run({"pool-releases-tasks-before-parking"});
    EXPECT_TRUE(host.exited_with(0)) << host.output;
}

TEST_F(PoolHost, LetsTheHostExitWithItsOwnStatusWhileATaskLogs) {
    for (const char* task : {"busy", "waiting"}) {
        const HostRun host = run({"exit-while-a-task-logs", task});
        EXPECT_TRUE(host.exited_with(7))
            << task << " task, wait status " << host.status << ": " << host.output;
    }
}

}  // namespace
