// The one place that starts child processes.
//
// The daemon ignores SIGCHLD, and then the kernel reaps every child that ends at once, so that
// waitpid() can only say ECHILD: the status is lost. Cloning a child with no exit signal would
// keep it for us, but exec gives every program SIGCHLD as its exit signal again. So the program
// runs under a helper: a copy of us, cloned with no exit signal (kept until we wait for it with
// __WALL, whatever SIGCHLD's disposition, and out of reach of any other wait() in the process)
// that sets SIGCHLD back to its default, starts the program, waits for it and writes its wait
// status into a pipe.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <tuple>
#include <vector>

#include "core/Log.h"
#include "device/run_tool.h"
#include "device/unique_fd.h"

extern char** environ;

namespace HVS {
namespace {

// Descriptor of the status pipe in the helper, above the two standard streams it hands down.
constexpr int status_descriptor = 3;

// Everything the helper and the program need, prepared before the helper exists: both are
// copies of a threaded process, so between clone and exec they may only make system calls.
struct launch {
    const char* program;
    char* const* argv;
    int input;   // becomes descriptor 0
    int output;  // becomes descriptor 1, or -1 to keep ours
    int status;  // the helper writes the program's wait status here
    int highest_descriptor;
    char* program_stack;  // top of the stack on which the helper starts the program
};

void close_from(int first, int highest_descriptor) {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0u, 0u) == 0) return;
#endif
    for (int fd = first; fd < highest_descriptor; ++fd) close(fd);
}

int program_main(void* argument) {
    const launch& how = *static_cast<const launch*>(argument);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(how.program, how.argv, environ);
    _exit(127);
}

bool write_status(int status) {
    return write(status_descriptor, &status, sizeof status) == static_cast<ssize_t>(sizeof status);
}

// Runs in the helper: defaults for every signal (the program inherits them), the standard
// streams in place, nothing else open but the status pipe, which closes on exec.
int helper_main(void* argument) {
    const launch& how = *static_cast<const launch*>(argument);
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

    const pid_t pid = clone(program_main, how.program_stack, CLONE_VM | CLONE_VFORK | SIGCHLD,
                            const_cast<launch*>(&how));
    if (pid < 0) _exit(1);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) _exit(1);
    }
    _exit(write_status(status) ? 0 : 1);
}

// Finds the program as a shell would; a name that is found nowhere is kept, so that the exec
// fails in the child and the caller sees exit status 127 as from a shell.
std::string find_program(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* search = getenv("PATH");
    const std::string folders = search != nullptr ? search : "/bin:/usr/bin";
    std::string::size_type start = 0;
    while (start <= folders.size()) {
        std::string::size_type end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return name;
}

int highest_descriptor() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 65536;
    return static_cast<int>(limit.rlim_cur);
}

// Starts the helper with all signals blocked, so that none of our handlers can run in it before
// it has set them back to their defaults.
pid_t start_helper(launch& how, std::vector<char>& stacks) {
    how.program_stack = stacks.data() + stacks.size() / 2;
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = clone(helper_main, stacks.data() + stacks.size(), 0, &how);
    const int clone_error = errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = clone_error;
    return pid;
}

// The program's status from the helper's pipe; -1 when the helper could not start it.
int collect(pid_t helper, const unique_fd& status_pipe) {
    int status = 0;
    ssize_t got = 0;
    do {
        got = read(status_pipe.get(), &status, sizeof status);
    } while (got < 0 && errno == EINTR);
    int ignored = 0;
    while (waitpid(helper, &ignored, __WALL) < 0 && errno == EINTR) {
    }
    if (got != static_cast<ssize_t>(sizeof status)) return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : status;
}

std::string read_to_end(const unique_fd& from, bool keep) {
    std::string text;
    char piece[4096];
    for (;;) {
        const ssize_t n = read(from.get(), piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (keep) text.append(piece, static_cast<std::string::size_type>(n));
    }
    return text;
}

// The child's standard input: the caller's text in a pipe filled now, or /dev/null.
unique_fd input_for(const std::optional<std::string>& text) {
    if (!text) return unique_fd::open_read("/dev/null");
    auto [reader, writer] = unique_fd::pipe();
    if (!reader.valid() || fcntl(writer.get(), F_SETFL, O_NONBLOCK) != 0) return {};
    const ssize_t n = write(writer.get(), text->data(), text->size());
    if (n < 0 || static_cast<std::string::size_type>(n) != text->size()) {
        errno = n < 0 ? errno : EMSGSIZE;
        return {};
    }
    return std::move(reader);
}

child_result refuse(const std::string& program, int reason) {
    LOG(error) << "Cannot start " << program << ": " << std::strerror(reason);
    return {};
}

}  // namespace

child_result run_child(const child_request& request) {
    if (request.argv.empty()) return refuse("a program without a name", EINVAL);
    const std::string& name = request.argv.front();
    std::vector<char*> argv;
    for (const std::string& argument : request.argv) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const std::string program = find_program(name);

    const unique_fd input = input_for(request.input);
    if (!input.valid()) return refuse(name, errno);
    auto [status_reader, status_writer] = unique_fd::pipe();
    if (!status_reader.valid()) return refuse(name, errno);
    unique_fd reader;
    unique_fd writer;
    if (request.output != child_output::inherit) {
        std::tie(reader, writer) = unique_fd::pipe();
        if (!reader.valid()) return refuse(name, errno);
    }
    launch how{
        program.c_str(),     argv.data(),          input.get(), writer.valid() ? writer.get() : -1,
        status_writer.get(), highest_descriptor(), nullptr};
    std::vector<char> stacks(128 * 1024);
    const pid_t helper = start_helper(how, stacks);
    if (helper < 0) return refuse(name, errno);
    // The helper and the program hold the only writers now, so their end is our end of file.
    writer.reset();
    status_writer.reset();

    child_result result;
    if (reader.valid())
        result.output = read_to_end(reader, request.output == child_output::capture);
    result.status = collect(helper, status_reader);
    if (result.status == -1) LOG(error) << "Cannot start " << name;
    return result;
}

}  // namespace HVS
