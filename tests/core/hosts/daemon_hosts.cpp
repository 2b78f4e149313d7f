// A host that starts as the daemon does and reports what it became through its records.

#include <qvagent/daemon.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cstdio>

#include "core/Log.h"
#include "tests/core/hosts/scenarios.h"

namespace {

bool ignored(int signal_number) {
    struct sigaction current {};
    return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

bool core_unlimited() {
    rlimit limit{};
    return getrlimit(RLIMIT_CORE, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY &&
           limit.rlim_max == RLIM_INFINITY;
}

}  // namespace

int start_as_daemon(const arguments&) {
    LOG(info) << "before the start-up";
    std::printf("host output before the start-up\n");  // still buffered when the forks come
    if (set_rlimits() != 0) return failed("set_rlimits failed");
    if (daemonize() != 0) return failed("daemonize failed");
    lock_process();

    const mode_t mask = umask(0);
    LOG(info) << "daemon pid=" << getpid() << " sid=" << getsid(0)
              << " cwd=" << boost::filesystem::current_path().string() << " umask=" << mask
              << " hup=" << (ignored(SIGHUP) ? "ignored" : "default")
              << " chld=" << (ignored(SIGCHLD) ? "ignored" : "default")
              << " core=" << (core_unlimited() ? "unlimited" : "limited");
    for (int i = 0; i < 40; ++i) LOG(info) << "daemon record " << i << " with some padding text";
    LOG(info) << "daemon done";
    return 0;
}

// Forks and ends; the child, once init has adopted it, starts up as a daemon would.
int start_orphaned(const arguments&) {
    if (fork() != 0) return 0;
    if (!eventually([] { return getppid() == 1; }, std::chrono::seconds(5))) {
        Log::initialize_additional_log_sinks = true;
        LOG(info) << "orphan adopted by " << getppid();  // a subreaper, not init
        return 0;
    }
    if (daemonize() != 0) return failed("daemonize failed");
    lock_process();
    LOG(info) << "orphan done pid=" << getpid();
    return 0;
}
