#include "device/status_relay.h"

#include <fcntl.h>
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

// Between fork and exec the relay and the program may only make system calls: they are copies of
// a threaded process.

// Ends a copy of the agent with the exit system call itself: a copy holds the agent's unwritten
// stdio buffers, and nothing (a sanitizer's exit hook, say) may flush them into the child's pipe.
[[noreturn]] void leave(int status) {
    syscall(SYS_exit_group, status);
    __builtin_unreachable();
}

void close_from(int first, int highest_descriptor) {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0u, 0u) == 0) return;
#endif
    for (int fd = first; fd < highest_descriptor; ++fd) close(fd);
}

[[noreturn]] void program_main(const launch& how) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(how.program, how.argv, environ);
    leave(127);
}

bool write_status(int status) {
    return write(status_descriptor, &status, sizeof status) == static_cast<ssize_t>(sizeof status);
}

[[noreturn]] void relay_main(const launch& how) {
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        sigaction(signal_number, &defaults, nullptr);  // SIGKILL and SIGSTOP refuse; harmless
    }
    if (dup2(how.input, 0) < 0) leave(1);
    if (how.output >= 0 && dup2(how.output, 1) < 0) leave(1);
    if (dup2(how.status, status_descriptor) < 0) leave(1);
    if (fcntl(status_descriptor, F_SETFD, FD_CLOEXEC) != 0) leave(1);
    close_from(status_descriptor + 1, how.highest_descriptor);

    const pid_t pid = vfork();
    if (pid == 0) program_main(how);
    if (pid < 0) leave(1);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) leave(1);
    }
    leave(write_status(status) ? 0 : 1);
}

bool children_reaped_by_kernel() {
    struct sigaction current {};
    if (sigaction(SIGCHLD, nullptr, &current) != 0) return false;
    return current.sa_handler == SIG_IGN || (current.sa_flags & SA_NOCLDWAIT) != 0;
}

}  // namespace

// All signals stay blocked while the relay starts, so that none of our handlers can run in it
// before it has set them back to their defaults.
bool status_relay::start(const launch& how) {
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    reaped_by_kernel_ = children_reaped_by_kernel();
    pid_ = fork();
    if (pid_ == 0) relay_main(how);
    const int fork_error = errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = fork_error;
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

// When the kernel reaps our children itself, the relay's number may already belong to another
// thread's relay: waiting for it would block on that one, so nothing is waited for.
void status_relay::reap() {
    int ignored = 0;
    while (pid_ > 0 && !reaped_by_kernel_ && waitpid(pid_, &ignored, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

}  // namespace HVS
