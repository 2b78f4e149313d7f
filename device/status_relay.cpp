#include "device/status_relay.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace HVS {
namespace {

// Descriptor of the status pipe in the relay, above the two standard streams it hands down.
constexpr int status_descriptor = 3;

// What runs in the relay and in the program before exec sits on stacks of our own making, which
// the address sanitizer would take for a corrupt stack; it has nothing to check there anyway.
#define BEFORE_EXEC [[gnu::no_sanitize_address]]

struct relay_start {
    const launch* how;
    char* program_stack;  // top of the stack on which the relay starts the program
};

BEFORE_EXEC void close_from(int first, int highest_descriptor) {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0u, 0u) == 0) return;
#endif
    for (int fd = first; fd < highest_descriptor; ++fd) close(fd);
}

BEFORE_EXEC int program_main(void* argument) {
    const launch& how = *static_cast<const launch*>(argument);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(how.program, how.argv, environ);
    _exit(127);
}

BEFORE_EXEC bool write_status(int status) {
    return write(status_descriptor, &status, sizeof status) == static_cast<ssize_t>(sizeof status);
}

BEFORE_EXEC int relay_main(void* argument) {
    const relay_start& start = *static_cast<const relay_start*>(argument);
    const launch& how = *start.how;
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        sigaction(signal_number, &defaults, nullptr);  // SIGKILL and SIGSTOP refuse; harmless
    }
    if (dup2(how.input, 0) < 0) _exit(1);
    if (how.output >= 0 && dup2(how.output, 1) < 0) _exit(1);
    if (dup2(how.status, status_descriptor) < 0) _exit(1);
    if (fcntl(status_descriptor, F_SETFD, FD_CLOEXEC) != 0) _exit(1);
    close_from(status_descriptor + 1, how.highest_descriptor);

    const pid_t pid = clone(program_main, start.program_stack, CLONE_VM | CLONE_VFORK | SIGCHLD,
                            const_cast<launch*>(&how));
    if (pid < 0) _exit(1);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) _exit(1);
    }
    _exit(write_status(status) ? 0 : 1);
}

}  // namespace

// All signals stay blocked while the relay starts, so that none of our handlers can run in it
// before it has set them back to their defaults.
bool status_relay::start(const launch& how) {
    relay_start start{&how, stacks_.data() + stacks_.size() / 2};
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pid_ = clone(relay_main, stacks_.data() + stacks_.size(), 0, &start);
    const int clone_error = errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = clone_error;
    return pid_ > 0;
}

int status_relay::finish(const unique_fd& status_pipe) {
    int status = 0;
    ssize_t got = 0;
    do {
        got = read(status_pipe.get(), &status, sizeof status);
    } while (got < 0 && errno == EINTR);
    reap();
    if (got != static_cast<ssize_t>(sizeof status)) return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : status;
}

void status_relay::reap() {
    int ignored = 0;
    while (pid_ > 0 && waitpid(pid_, &ignored, __WALL) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

}  // namespace HVS
