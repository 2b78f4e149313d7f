// The serving loop: request lines in, and nothing out but what the library posts itself.

#include "serve.h"

#include <fcntl.h>
#include <poll.h>
#include <qvagent/qvagent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Where the signal handler leaves its note; a handler can reach nothing but a global.
int termination_note = -1;

void note_termination(int) {
    const int saved = errno;
    const char byte = 't';
    // When the pipe is full a note is waiting already, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = write(termination_note, &byte, 1);
    errno = saved;
}

/// A pipe that becomes readable once SIGTERM has arrived, from construction to destruction.
class TerminationWatch {
  public:
    TerminationWatch() {
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
        termination_note = ends[1];
        struct sigaction action {};
        action.sa_handler = note_termination;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
    }
    ~TerminationWatch() {
        signal(SIGTERM, SIG_DFL);
        for (const int end : ends) {
            if (end >= 0) close(end);
        }
    }
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

    int fd() const { return ends[0]; }

  private:
    int ends[2] = {-1, -1};
};

/// The requests handed to the library and not yet answered.
class InFlight {
  public:
    void submit(const std::string& request) {
        auto transaction = std::make_shared<Transaction>(request, false);
        Handler().execute(transaction);
        held.push_back(std::move(transaction));
        forget_answered();
    }

    void wait_for_all() {
        for (forget_answered(); !held.empty(); forget_answered()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

  private:
    // The library's task keeps a share of its transaction until the reply has gone; once ours is
    // the only one left, the request is answered.
    void forget_answered() {
        held.erase(std::remove_if(held.begin(), held.end(),
                                  [](const auto& one) { return one.use_count() == 1; }),
                   held.end());
    }

    std::vector<std::shared_ptr<Transaction>> held;
};

bool start_as_daemon() {
    if (set_rlimits() != 0) {
        std::fprintf(stderr, "qvagentd: cannot lift the core-dump limit; going on\n");
    }
    if (daemonize() != 0) {
        std::fprintf(stderr, "qvagentd: cannot become a daemon\n");
        return false;
    }
    try {
        lock_process();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "qvagentd: cannot write the pid file: %s\n", failure.what());
        return false;
    }
    return true;
}

/// Cuts standard input into request lines for the agent. A line longer than the agent parses is
/// dropped while it streams in, so that no more than one request's worth of it is ever held.
class RequestLines {
  public:
    explicit RequestLines(InFlight& requests) : requests(requests) {}

    /// Hands over each line that `bytes` completes and keeps the unfinished rest.
    void take(std::string_view bytes) {
        for (auto end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n')) {
            hold(bytes.substr(0, end));
            finish_line();
            bytes.remove_prefix(end + 1);
        }
        hold(bytes);
    }

    /// Ends the current line: hands it over unless it is empty or dropped. At the end of input
    /// this takes a last line that has no line feed of its own.
    void finish_line() {
        if (!dropping && !pending.empty()) requests.submit(pending);
        // The request holds its own copy; a long line's room is not kept for the next.
        if (pending.capacity() > keep_room) std::string().swap(pending);
        pending.clear();
        dropping = false;
    }

  private:
    void hold(std::string_view piece) {
        if (dropping) return;
        if (pending.size() + piece.size() > Transaction::max_request_length) {
            std::fprintf(stderr, "qvagentd: a request line of more than %zu bytes is dropped\n",
                         Transaction::max_request_length);
            pending = std::string();
            dropping = true;
            return;
        }
        pending.append(piece);
    }

    static constexpr std::size_t keep_room = 64 * 1024;

    InFlight& requests;
    std::string pending;
    bool dropping = false;  // the rest of the current line is read and thrown away
};

enum class input_end { ended, terminated, failed };

input_end read_requests(int termination, InFlight& requests) {
    RequestLines lines(requests);
    char buffer[65536];
    for (;;) {
        pollfd watched[] = {{STDIN_FILENO, POLLIN, 0}, {termination, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return input_end::failed;
        }
        if (watched[1].revents != 0) return input_end::terminated;
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) return input_end::failed;
        if (got == 0) {
            lines.finish_line();
            return input_end::ended;
        }
        lines.take(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
}

}  // namespace

int serve(bool as_daemon) {
    if (as_daemon && !start_as_daemon()) return 1;
    TerminationWatch termination;
    if (termination.fd() < 0) {
        std::fprintf(stderr, "qvagentd: cannot watch for SIGTERM: %s\n", std::strerror(errno));
        return 1;
    }
    InFlight requests;
    const input_end end = read_requests(termination.fd(), requests);
    const int reason = errno;
    requests.wait_for_all();
    if (end == input_end::failed) {
        std::fprintf(stderr, "qvagentd: cannot read the requests: %s\n", std::strerror(reason));
        return 1;
    }
    return 0;
}
