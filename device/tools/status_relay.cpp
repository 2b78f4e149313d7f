// The forked relay that carries a child's status to `run_child` whatever SIGCHLD does.

#include "device/tools/status_relay.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "device/tools/child_setup.h"

namespace HVS {
namespace {

// Descriptor of the status pipe in the relay, above the two standard streams it hands down.
constexpr int status_descriptor = 3;

bool write_status(int status) {
    return write(status_descriptor, &status, sizeof status) == static_cast<ssize_t>(sizeof status);
}

[[noreturn]] void relay_main(const launch& how) {
    reset_signal_dispositions();
    if (!arrange_descriptors(how, status_descriptor)) leave_child(1);
    const pid_t pid = vfork();
    if (pid == 0) become_program(how);
    if (pid < 0) leave_child(1);
    const int status = wait_for_program(pid, how, deadline_of(how));
    if (status == -1) leave_child(1);
    leave_child(write_status(status) ? 0 : 1);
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
