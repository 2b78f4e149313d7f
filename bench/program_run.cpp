#include "program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

#include "core/unique_fd.h"

extern char** environ;

namespace bench {
namespace {

using HVS::unique_fd;

struct pipe_ends {
    unique_fd read, write;
};

pipe_ends make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe: " + std::string(strerror(errno)));
    return {unique_fd(fds[0]), unique_fd(fds[1])};
}

std::string read_to_end(int fd) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

pid_t spawn(const std::vector<std::string>& argv, int input, int output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // The benchmark ignores SIGPIPE to learn of a child that stopped reading; its children must
    // not.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + strerror(failed));
    return pid;
}

int wait_for(pid_t pid) {
    int status = -1;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

}  // namespace

void write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw std::runtime_error("write: " + std::string(strerror(errno)));
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

namespace {

unique_fd open_input(const std::string& path) {
    unique_fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) throw std::runtime_error("cannot open " + path + ": " + strerror(errno));
    return file;
}

// Runs `argv` with `input.read` as its standard input, filled through `input.write` by `feed`
// when that is given.
program_run run_with_input(const std::vector<std::string>& argv, pipe_ends input,
                           const std::function<void(int, pid_t)>& feed) {
    pipe_ends output = make_pipe();
    program_run run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = spawn(argv, input.read.get(), output.write.get());
    input.read.reset();
    output.write.reset();
    std::exception_ptr feed_failure;
    std::thread feeder;
    if (feed) {
        feeder = std::thread([&feed, &feed_failure, pid, fd = input.write.release()] {
            const unique_fd end(fd);
            try {
                feed(end.get(), pid);
            } catch (...) {
                feed_failure = std::current_exception();
            }
        });
    }
    run.output = read_to_end(output.read.get());
    if (feeder.joinable()) feeder.join();
    run.status = wait_for(pid);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (feed_failure) std::rethrow_exception(feed_failure);
    return run;
}

}  // namespace

program_run run_program(const std::vector<std::string>& argv,
                        const std::function<void(int, pid_t)>& feed) {
    return run_with_input(
        argv, feed ? make_pipe() : pipe_ends{open_input("/dev/null"), unique_fd()}, feed);
}

program_run run_program_reading(const std::vector<std::string>& argv,
                                const std::string& input_file) {
    return run_with_input(argv, {open_input(input_file), unique_fd()}, {});
}

bool succeeded(const program_run& run) {
    return WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
}

}  // namespace bench
