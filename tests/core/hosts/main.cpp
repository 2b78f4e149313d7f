// A host of the library for tests that need a process of their own: `core_host SCENARIO ARGS`.

#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "tests/core/hosts/scenarios.h"

namespace {

struct scenario {
    const char* name;
    int (*run)(const arguments&);
};

// main looks the first argument up here by exact name. A new scenario needs a row here as well as
// its declaration in scenarios.h.
const scenario scenarios[] = {
    {"log-records", log_records},
    {"log-many", log_many},
    {"log-first-calls-at-once", log_first_calls_at_once},
    {"arm-without-late-sinks", arm_without_late_sinks},
    {"pool-retires-extra-workers", pool_retires_extra_workers},
    {"pool-wakes-a-parked-worker", pool_wakes_a_parked_worker},
    {"pool-survives-throwing-tasks", pool_survives_throwing_tasks},
    {"pool-holds-tasks-beyond-its-limit", pool_holds_tasks_beyond_its_limit},
    {"pool-releases-tasks-before-parking", pool_releases_tasks_before_parking},
    {"exit-while-a-task-logs", exit_while_a_task_logs},
    {"start-as-daemon", start_as_daemon},
    {"start-orphaned", start_orphaned},
};

}  // namespace

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // The steady clock keeps the limit right when the wall clock is set during the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // The limit is looked at only after `done` has said no, so a condition that already holds
        // succeeds even with a limit of zero.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int thread_count() {
    int count = 0;
    // Linux keeps one entry here for each live thread of the process, the main thread included.
    for (const auto& entry : boost::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

int lines_containing(const std::string& path, const std::string& part) {
    std::ifstream in(path);
    int count = 0;
    // The comparison adds 0 or 1, so a line that holds `part` twice counts once. A file that
    // cannot be opened yields no lines and the count 0.
    for (std::string line; std::getline(in, line);) count += line.find(part) != std::string::npos;
    return count;
}

int failed(const std::string& message) {
    std::cerr << "core_host: " << message << std::endl;
    return 1;
}

int main(int argc, char** argv) {
    alarm(60);  // a host that hangs ends by the alarm, and its test sees the signal
    if (argc < 2) return failed("no scenario named");
    // Skips the program and scenario names; with argc 2 both pointers are equal and the list is
    // empty.
    const arguments args(argv + 2, argv + argc);
    for (const auto& s : scenarios) {
        // The std::string makes this a comparison of text, not of two pointers.
        if (argv[1] == std::string(s.name)) return s.run(args);
    }
    return failed(std::string("unknown scenario ") + argv[1]);
}
