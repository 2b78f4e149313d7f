#include <qvagent/daemon.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/Log.h"
#include "core/device_paths.h"
#include "core/pid_file.h"

namespace {

// Forks; the parent ends at once with status 0 and the child returns true.
bool continue_in_child() {
    // What the host has buffered for its standard output is written once, not once per process.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == -1) {
        LOG(error) << "fork()";
        return false;
    }
    if (child != 0) std::exit(0);
    return true;
}

}  // namespace

int set_rlimits() {
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    return setrlimit(RLIMIT_CORE, &unlimited);
}

int daemonize() {
    Log::initialize_additional_log_sinks = true;
    if (getppid() == 1) {
        LOG(info) << "the process is already daemon.";
        return 0;
    }
    if (!continue_in_child()) return -1;
    if (setsid() == -1) {
        LOG(error) << "setsid()";
        return -1;
    }
    if (signal(SIGHUP, SIG_IGN) == SIG_ERR || signal(SIGCHLD, SIG_IGN) == SIG_ERR) {
        LOG(error) << "signal()";
        return -1;
    }
    if (!continue_in_child()) return -1;
    umask(0);
    if (chdir("/") == -1) {
        LOG(error) << "chdir() "
                   << "/";
        return -1;
    }
    return 0;
}

int lock_process() {
    // The lock lasts as long as the process, so a second daemon cannot start meanwhile. An
    // earlier pid file stays open too: closing any descriptor of a file drops every lock this
    // process holds on it, the new one included when both name the same file.
    static std::vector<std::unique_ptr<PidFile>> held;
    auto pid_file = std::make_unique<PidFile>(device_path(fixed_path::pid_file));
    pid_file->write();
    held.push_back(std::move(pid_file));
    return 0;
}
