#pragma once
// Runs the core host program (tests/core/hosts) in a process of its own and waits for it.

#include <sys/types.h>

#include <string>
#include <vector>

struct HostRun {
    pid_t pid;
    int status;          // as waitpid reports it
    std::string errors;  // what it wrote to standard error (its console sink included)

    bool exited_with(int code) const;
};

/// Starts `core_host SCENARIO ARGS...` with this process's environment (QVAGENT_ROOT included)
/// and its standard error sent to `errors_file`, then waits for it to end.
HostRun run_core_host(const std::vector<std::string>& args, const std::string& errors_file);

/// The whole content of `path`, "" when it cannot be read.
std::string read_file(const std::string& path);
