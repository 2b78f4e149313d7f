#pragma once
// Runs the core host program (tests/core/hosts) in a process of its own and waits for it.

#include <sys/types.h>

#include <string>
#include <vector>

struct HostRun {
    pid_t pid;
    int status;          // as waitpid reports it
    std::string output;  // what it wrote to standard output and error (the console sink's too)

    bool exited_with(int code) const;
};

/// Starts `program ARGS...` (a program of this build) with this process's environment
/// (QVAGENT_ROOT included) and its standard output and error sent to `output_file`, then waits
/// for it to end.
HostRun run_host(const std::string& program, const std::vector<std::string>& args,
                 const std::string& output_file);

/// run_host for `core_host SCENARIO ARGS...`.
HostRun run_core_host(const std::vector<std::string>& args, const std::string& output_file);

/// The whole content of `path`, "" when it cannot be read.
std::string read_file(const std::string& path);
