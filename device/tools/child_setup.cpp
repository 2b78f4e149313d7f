// What a new child does before it becomes the program, in system calls alone.

#include "device/tools/child_setup.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "device/tools/run_tool.h"

extern char** environ;

namespace HVS {
namespace {

void close_from(int first, int highest_descriptor) {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0u, 0u) == 0) return;
#endif
    for (int fd = first; fd < highest_descriptor; ++fd) close(fd);
}

// What is left of the time until `deadline`, never below zero.
timespec time_left(const timespec& deadline) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long nanoseconds =
        (deadline.tv_sec - now.tv_sec) * 1000000000LL + (deadline.tv_nsec - now.tv_nsec);
    if (nanoseconds < 0) nanoseconds = 0;
    return {static_cast<time_t>(nanoseconds / 1000000000LL),
            static_cast<long>(nanoseconds % 1000000000LL)};
}

bool is_zero(const timespec& time) { return time.tv_sec == 0 && time.tv_nsec == 0; }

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
    // Moved above every number given out below first, so that no dup2 replaces it.
    const int handed =
        how.handed >= 0 ? fcntl(how.handed, F_DUPFD_CLOEXEC, handed_descriptor + 1) : -1;
    if (how.handed >= 0 && handed < 0) return false;
    if (dup2(how.input, 0) < 0) return false;
    if (how.output >= 0 && dup2(how.output, 1) < 0) return false;
    int first_closed = 3;
    if (status_descriptor >= 0) {
        if (dup2(how.status, status_descriptor) < 0) return false;
        if (fcntl(status_descriptor, F_SETFD, FD_CLOEXEC) != 0) return false;
        first_closed = status_descriptor + 1;
    }
    if (handed >= 0) {
        if (dup2(handed, handed_descriptor) < 0) return false;  // open on exec: dup2 clears it
        for (int below = first_closed; below < handed_descriptor; ++below) close(below);
        first_closed = handed_descriptor + 1;
    }
    close_from(first_closed, how.highest_descriptor);
    return true;
}

timespec deadline_of(const launch& how) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long long nanoseconds = deadline.tv_nsec + (how.time_limit_ms % 1000) * 1000000LL;
    deadline.tv_sec += static_cast<time_t>(how.time_limit_ms / 1000 + nanoseconds / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
    return deadline;
}

bool readable_before(int fd, const launch& how, const timespec& deadline) {
    if (how.time_limit_ms <= 0) return true;  // the read itself waits
    for (;;) {
        const timespec left = time_left(deadline);
        if (is_zero(left)) return false;
        pollfd wanted{fd, POLLIN, 0};
        // A limit of weeks (a large file at the floor speed) is more than poll takes at once.
        const long long milliseconds =
            std::min(left.tv_sec * 1000LL + left.tv_nsec / 1000000 + 1,
                     static_cast<long long>(std::numeric_limits<int>::max()));
        const int ready = poll(&wanted, 1, static_cast<int>(milliseconds));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true;  // the read tells what is wrong
    }
}

int wait_for_program(pid_t pid, const launch& how, const timespec& deadline) {
    bool limited = how.time_limit_ms > 0;
    sigset_t child_ended;
    sigemptyset(&child_ended);
    sigaddset(&child_ended, SIGCHLD);
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, limited ? WNOHANG : 0);
        if (ended == pid) return status;
        if (ended < 0 && errno != EINTR) return -1;
        if (ended != 0) continue;
        const timespec left = time_left(deadline);
        if (is_zero(left)) {
            kill(pid, SIGKILL);
            limited = false;  // reaped by the waitpid that follows
            continue;
        }
        // A SIGCHLD blocked at its default disposition stays pending, so an end that came
        // after the waitpid above ends this wait at once.
        sigtimedwait(&child_ended, nullptr, &left);
    }
}

void become_program(const launch& how) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(how.program, how.argv, environ);
    leave_child(127);
}

}  // namespace HVS
