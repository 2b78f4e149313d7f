// The one place that starts child processes; see device/tools/vfork_relay.h and
// device/tools/status_relay.h for the two relays through which the status of each survives SIGCHLD
// being ignored.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <new>
#include <tuple>
#include <vector>

#include "core/Log.h"
#include "core/unique_fd.h"
#include "device/tools/child_setup.h"
#include "device/tools/run_tool.h"
#include "device/tools/status_relay.h"
#include "device/tools/vfork_relay.h"

namespace HVS {
namespace {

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
        struct stat facts {};
        if (stat(candidate.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return name;
}

int highest_descriptor() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 65536;
    return static_cast<int>(limit.rlim_cur);
}

// To its end, or until the run's deadline passes (the relay then ends the program).
std::string read_to_end(const unique_fd& from, bool keep, const launch& how) {
    const timespec deadline = deadline_of(how);
    std::string text;
    char piece[4096];
    while (readable_before(from.get(), how, deadline)) {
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

// 0 for a program that exited with 0, else the wait status; -1 stays.
int status_of(int wait_status) {
    if (wait_status == -1) return -1;
    return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0 ? 0 : wait_status;
}

child_result run_in_memory(const child_request& request, const launch& how) {
    child_result result;
    relay_run run{&how, request.output != child_output::inherit,
                  request.output == child_output::capture ? &result.output : nullptr};
    if (!run_in_vfork_relay(run)) return refuse(request.argv.front(), errno);
    if (run.out_of_memory) throw std::bad_alloc();
    result.status = status_of(run.status);
    return result;
}

child_result run_forked(const child_request& request, launch how) {
    const std::string& name = request.argv.front();
    // Made before the pipes, so that on an exception they close first and the program cannot
    // block on a full pipe while the relay is waited for.
    status_relay relay;
    unique_fd reader;
    unique_fd writer;
    if (request.output != child_output::inherit) {
        std::tie(reader, writer) = unique_fd::pipe();
        if (!reader.valid()) return refuse(name, errno);
        how.output = writer.get();
    }
    auto [status_reader, status_writer] = unique_fd::pipe();
    if (!status_reader.valid()) return refuse(name, errno);
    how.status = status_writer.get();
    if (!relay.start(how)) return refuse(name, errno);
    // The relay and the program hold the only writers now, so their end is our end of file.
    writer.reset();
    status_writer.reset();

    child_result result;
    if (reader.valid())
        result.output = read_to_end(reader, request.output == child_output::capture, how);
    result.status = relay.finish(status_reader);
    return result;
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
    const launch how{program.c_str(),
                     argv.data(),
                     input.get(),
                     -1,
                     -1,
                     highest_descriptor(),
                     request.handed,
                     request.time_limit.count()};
    const auto started = std::chrono::steady_clock::now();
    child_result result =
        vfork_relay_works() ? run_in_memory(request, how) : run_forked(request, how);
    if (result.status == -1) LOG(error) << "Cannot start " << name;
    if (request.time_limit.count() > 0 && WIFSIGNALED(result.status) &&
        WTERMSIG(result.status) == SIGKILL &&
        std::chrono::steady_clock::now() - started >= request.time_limit) {
        LOG(error) << name << " was ended at its time limit of " << request.time_limit.count()
                   << " ms";
    }
    return result;
}

}  // namespace HVS
