// The relay that runs a child from the agent's own memory, for `run_child` alone.

#include "device/tools/vfork_relay.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "device/tools/child_setup.h"

namespace HVS {
namespace {

// A sanitizer's hooks keep state per thread, which a second process acting as the suspended
// thread would change behind them. GCC names the sanitizers with macros, clang with features.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
constexpr bool sanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool sanitized = false;
#endif

// The output pipe's reading end in the relay: above the two streams it hands down, and closed
// at the program's exec.
constexpr int output_descriptor = 3;

void keep_output(relay_run& run, const char* piece, std::size_t length) noexcept {
    if (run.output == nullptr || run.out_of_memory) return;
    try {
        run.output->append(piece, length);
    } catch (...) {
        run.out_of_memory = true;
    }
}

// To its end, or until the deadline passes.
void read_output(relay_run& run, const launch& how, const timespec& deadline) noexcept {
    char piece[4096];
    while (readable_before(output_descriptor, how, deadline)) {
        const ssize_t n = read(output_descriptor, piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        keep_output(run, piece, static_cast<std::size_t>(n));
    }
}

// A descriptor of the relay's own above the standard streams, which it hands down (the agent
// may have closed one of those).
int above_standard_streams(int fd) {
    if (fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

// The output pipe is the relay's own: a writer that the suspended agent held would keep its end
// of file from coming.
[[noreturn]] void relay_main(relay_run& run) noexcept {
    launch how = *run.how;
    int ends[2] = {-1, -1};
    if (run.captures_output) {
        if (pipe2(ends, O_CLOEXEC) != 0) leave_child(1);
        how.status = above_standard_streams(ends[0]);
        how.output = above_standard_streams(ends[1]);
        if (how.status < 0 || how.output < 0) leave_child(1);
    }
    reset_signal_dispositions();
    if (!arrange_descriptors(how, run.captures_output ? output_descriptor : -1)) leave_child(1);
    const pid_t pid = vfork();
    if (pid == 0) become_program(how);
    if (pid < 0) leave_child(1);
    const timespec deadline = deadline_of(how);
    // Our copies of the program's streams go, so that its output ends when the program's does.
    close(0);
    close(1);
    if (run.captures_output) read_output(run, how, deadline);
    const int status = wait_for_program(pid, how, deadline);
    if (status == -1) leave_child(1);
    run.status = status;
    leave_child(0);
}

// Apart from its caller, so that no local of the caller's lives across the vfork.
__attribute__((noinline)) pid_t start_relay(relay_run& run) {
    const pid_t pid = vfork();
    if (pid == 0) relay_main(run);
    return pid;
}

volatile bool probe_ran_here = false;

__attribute__((noinline)) pid_t start_probe() {
    const pid_t pid = vfork();
    if (pid == 0) {
        probe_ran_here = true;
        leave_child(0);
    }
    return pid;
}

// Blocks every signal for the calling thread while it lives, so that none of our handlers can
// run in a child before it has set them back to their defaults.
class signals_blocked {
  public:
    signals_blocked() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before_);
    }
    ~signals_blocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    signals_blocked(const signals_blocked&) = delete;
    signals_blocked& operator=(const signals_blocked&) = delete;

  private:
    sigset_t before_;
};

// Waits for a child that the kernel does not reap by itself; when it does, the number may
// already belong to another thread's child, so nothing is waited for.
void reap(pid_t pid, bool reaped_by_kernel) {
    int ignored = 0;
    while (!reaped_by_kernel && waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool vfork_relay_works() {
    static const bool works = !sanitized && [] {
        pid_t pid = -1;
        bool reaped_by_kernel = false;
        {
            const signals_blocked blocked;
            reaped_by_kernel = children_reaped_by_kernel();
            pid = start_probe();
        }
        if (pid < 0) return false;
        reap(pid, reaped_by_kernel);
        return static_cast<bool>(probe_ran_here);
    }();
    return works;
}

bool run_in_vfork_relay(relay_run& run) {
    pid_t pid = -1;
    bool reaped_by_kernel = false;
    int error = 0;
    {
        const signals_blocked blocked;
        reaped_by_kernel = children_reaped_by_kernel();
        pid = start_relay(run);
        error = errno;
    }
    if (pid < 0) {
        errno = error;
        return false;
    }
    reap(pid, reaped_by_kernel);
    return true;
}

}  // namespace HVS
