#include "host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/support/own_program.h"

extern char** environ;

namespace {

std::string host_program() { return std::string(QVAGENT_BINARY_DIR) + "/platform/qvagentd"; }

void make_pipe(int ends[2]) {
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error(std::strerror(errno));
}

std::vector<std::string> environment(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> all;
    for (char** one = environ; *one; ++one) {
        const std::string entry = *one;
        if (!extra.count(entry.substr(0, entry.find('=')))) all.push_back(entry);
    }
    for (const auto& [name, value] : extra) all.push_back(name + "=" + value);
    return all;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> all;
    for (auto& text : texts) all.push_back(text.data());
    all.push_back(nullptr);
    return all;
}

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

HostProcess::HostProcess(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& extra_env)
    : HostProcess(host_program(), args, extra_env) {}

HostProcess::HostProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& extra_env,
                         std::uint64_t file_size_limit) {
    start(program, args, extra_env, file_size_limit);
}

HostProcess::HostProcess(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& extra_env,
                         std::uint64_t file_size_limit) {
    start(host_program(), args, extra_env, file_size_limit);
}

void HostProcess::start(const std::string& program, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& extra_env,
                        std::uint64_t file_size_limit) {
    // A child that is gone must fail the write, not end the test.
    signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> argv_texts = own_program_command(program, args);
    std::vector<std::string> env_texts = environment(extra_env);
    auto argv = pointers(argv_texts);
    auto envp = pointers(env_texts);
    int in[2], out[2], err[2];
    make_pipe(in);
    make_pipe(out);
    make_pipe(err);
    child = fork();
    if (child < 0) throw std::runtime_error(std::strerror(errno));
    if (child == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        if (file_size_limit > 0) {
            signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit = {static_cast<rlim_t>(file_size_limit),
                                         static_cast<rlim_t>(file_size_limit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input = in[1];
    output = out[0];
    errors = err[0];
}

HostProcess::~HostProcess() {
    close_fd(input);
    close_fd(output);
    close_fd(errors);
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

void HostProcess::write_input(const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = write(input, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) throw std::runtime_error(std::strerror(errno));
        done += static_cast<std::size_t>(wrote);
    }
}

void HostProcess::close_input() { close_fd(input); }

void HostProcess::terminate() { kill(child, SIGTERM); }

int HostProcess::wait_exit() {
    int status = -1;
    struct rusage usage {};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    peak_kib = usage.ru_maxrss;
    child = -1;
    return status;
}

void HostProcess::read_outputs() { read_errors_until(""); }

bool HostProcess::read_errors_until(const std::string& text) {
    char buffer[4096];
    while (output >= 0 || errors >= 0) {
        if (!text.empty() && err_.find(text) != std::string::npos) return true;
        pollfd watched[] = {{output, POLLIN, 0}, {errors, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0 && errno == EINTR) continue;
        for (int i = 0; i < 2; ++i) {
            if (watched[i].fd < 0 || watched[i].revents == 0) continue;
            const ssize_t got = read(watched[i].fd, buffer, sizeof buffer);
            if (got <= 0) {
                close_fd(i == 0 ? output : errors);
                continue;
            }
            (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(got));
        }
    }
    return !text.empty() && err_.find(text) != std::string::npos;
}

HostRun run_host(const std::vector<std::string>& args, const std::string& input,
                 const std::map<std::string, std::string>& extra_env) {
    HostProcess host(args, extra_env);
    host.write_input(input);
    host.close_input();
    host.read_outputs();
    const int status = host.wait_exit();
    return {status, host.out(), host.err(), host.peak_resident_kib()};
}

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
