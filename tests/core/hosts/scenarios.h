#pragma once
// What the host program can be asked to do, one function per scenario. Each returns the host's
// exit status (0 when every check it makes holds) and says on standard error what went wrong.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using arguments = std::vector<std::string>;

int log_records(const arguments& args);
int log_many(const arguments& args);
int log_first_calls_at_once(const arguments& args);
int arm_without_late_sinks(const arguments& args);
int pool_retires_extra_workers(const arguments& args);
int pool_wakes_a_parked_worker(const arguments& args);
int pool_survives_throwing_tasks(const arguments& args);
int pool_holds_tasks_beyond_its_limit(const arguments& args);
int pool_releases_tasks_before_parking(const arguments& args);
int exit_while_a_task_logs(const arguments& args);
int start_as_daemon(const arguments& args);
int start_orphaned(const arguments& args);

/// Polls `done` until it holds or `limit` has passed; returns whether it held.
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

/// Threads of this process.
int thread_count();

/// Lines of `path` that contain `part`.
int lines_containing(const std::string& path, const std::string& part);

/// Writes `message` to standard error and returns 1.
int failed(const std::string& message);
