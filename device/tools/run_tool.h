#pragma once
// Running the router's tools. Every child process of the agent starts in `run_child`: the other
// routines here are its shell and status forms.
//
// What every child gets, whatever the caller's process does with its own signals:
// - default dispositions for every signal and an empty signal mask;
// - standard input from the given text, else from /dev/null (never the agent's own input);
// - standard output into a pipe (captured or discarded) or the agent's own;
// - the agent's standard error, and no other descriptor of the agent but the one the caller
//   hands it (as `handed_descriptor`).
// Its true status reaches the caller also when the process ignores SIGCHLD (as the daemon
// does), and several threads may run children at once: each call waits only for its own child.
// A call blocks until the child's output has ended and the child has been waited for; with a
// time limit, a child still running when it passes is killed (SIGKILL) and reaped.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace HVS {

/// The number under which a child finds the descriptor handed to it (as "/dev/fd/4").
constexpr int handed_descriptor = 4;

/// Where the standard output of a child goes.
enum class child_output { inherit, capture, discard };

/// One program to start, without a shell: `argv[0]` is looked up on PATH as a shell would (unless
/// it holds a "/"), and each element reaches the program unchanged as one argument.
struct child_request {
    std::vector<std::string> argv;
    child_output output = child_output::inherit;
    /// Text for the child's standard input, handed over in a pipe that the agent fills before the
    /// child starts (so it never blocks on the child); at most 4096 bytes.
    std::optional<std::string> input;
    /// The limit of the whole run from the child's start; none when zero.
    std::chrono::milliseconds time_limit{0};
    /// A descriptor of the caller's (still the caller's) that the child gets as
    /// `handed_descriptor`, open on the same file; -1 for none.
    int handed = -1;
};

struct child_result {
    /// 0 when the program ran and exited with 0; else the wait status (exit status times 256,
    /// or the signal number when a signal ended it, SIGKILL at the time limit; 127 * 256 when
    /// the program could not be executed); -1 when no child could be started (the reason is
    /// logged).
    int status = -1;
    /// Everything the child wrote to its standard output, when it was captured.
    std::string output;
};

/// Starts the program, feeds it its input, reads its output to the end and waits for it, or
/// ends it at its time limit (with an error record). Thread-safe; logs no command line (callers
/// log theirs, without secrets).
child_result run_child(const child_request& request);

/// Runs a program with its argument list for its status (the `status` above). Its standard
/// output and error are the agent's own. For tools that are handed outside data.
int run_tool(const std::vector<std::string>& argv);

/// Runs a fixed command line through /bin/sh for its status. Only for lines that carry no
/// outside data.
int run_shell(const std::string& command_line);

/// Hands `command` whole to /bin/sh and returns everything it wrote to standard output,
/// unchanged; with `capture` false the output is read to its end and "" is returned. Gives ""
/// with an error record when `command` is null or the shell cannot be started. A program that
/// the line puts in the background without redirecting its output keeps the call waiting until
/// it ends. Only for command lines without outside data.
std::string exec_ext_app(const char* command, bool capture);

}  // namespace HVS
