#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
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

TEST(Pool, StartsAThreadForEveryTaskWhileAllWorkersAreBusy) {
    const int tasks = static_cast<int>(boost::thread::hardware_concurrency()) + 100;
    Latch all_started(tasks);
    Latch all_done(tasks);
    std::mutex gate_lock;
    std::condition_variable gate;
    bool open = false;
    for (int i = 0; i < tasks; ++i) {
        thread_pool::instance()->call([&] {
            all_started.count_down();  // only when every task runs at once
            std::unique_lock<std::mutex> hold(gate_lock);
            gate.wait(hold, [&] { return open; });
            hold.unlock();
            all_done.count_down();
        });
    }
    all_started.wait();
    {
        std::lock_guard<std::mutex> hold(gate_lock);
        open = true;
    }
    gate.notify_all();
    all_done.wait();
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
