#include <qvagent/daemon.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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
    PidFile pid_file(device_path(fixed_path::pid_file));
    pid_file.write();
    return 0;
}
