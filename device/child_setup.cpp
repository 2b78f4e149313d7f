#include "device/child_setup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace HVS {
namespace {

void close_from(int first, int highest_descriptor) {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0u, 0u) == 0) return;
#endif
    for (int fd = first; fd < highest_descriptor; ++fd) close(fd);
}

}  // namespace

bool children_reaped_by_kernel() {
    struct sigaction current {};
    if (sigaction(SIGCHLD, nullptr, &current) != 0) return false;
    return current.sa_handler == SIG_IGN || (current.sa_flags & SA_NOCLDWAIT) != 0;
}

// The exit system call itself: a copy holds the agent's unwritten stdio buffers, and nothing (a
// sanitizer's exit hook, say) may flush them into the child's pipe.
void leave_child(int status) {
    syscall(SYS_exit_group, status);
    __builtin_unreachable();
}

void reset_signal_dispositions() {
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        sigaction(signal_number, &defaults, nullptr);  // SIGKILL and SIGSTOP refuse; harmless
    }
}

bool arrange_descriptors(const launch& how, int status_descriptor) {
    if (dup2(how.input, 0) < 0) return false;
    if (how.output >= 0 && dup2(how.output, 1) < 0) return false;
    int first_closed = 3;
    if (status_descriptor >= 0) {
        if (dup2(how.status, status_descriptor) < 0) return false;
        if (fcntl(status_descriptor, F_SETFD, FD_CLOEXEC) != 0) return false;
        first_closed = status_descriptor + 1;
    }
    close_from(first_closed, how.highest_descriptor);
    return true;
}

void become_program(const launch& how) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(how.program, how.argv, environ);
    leave_child(127);
}

}  // namespace HVS
