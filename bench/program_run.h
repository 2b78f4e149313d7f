#pragma once
// Starting the programs that the benchmark times: the yardstick tools and its own measuring
// children. Every child of the benchmark starts here.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace bench {

struct program_run {
    int status = -1;     ///< as waitpid gives it
    std::string output;  ///< everything the program wrote to its standard output
    double seconds = 0;  ///< wall time from just before the start to just after the wait
};

/// Runs `argv` (`argv[0]` looked up on PATH) with this process's environment and standard error.
/// Its standard input is a pipe that `feed` fills on a thread of its own (it gets the write end,
/// which is closed after it returns, and the program's process id), else /dev/null. Reads the
/// standard output to its end and waits for the program. Throws std::runtime_error when the program
/// cannot be started; a program that fails shows in `status`.
program_run run_program(const std::vector<std::string>& argv,
                        const std::function<void(int, pid_t)>& feed = {});

/// As `run_program`, with the file `input_file` as the program's standard input, opened for
/// reading at its start, as a web server hands a CGI program a body that it kept in a file.
program_run run_program_reading(const std::vector<std::string>& argv,
                                const std::string& input_file);

/// Whether a run ended with exit status 0.
bool succeeded(const program_run& run);

/// Writes all of `size` bytes to `fd`; throws std::runtime_error on a failed write (a reader that
/// has gone among them, once the caller ignores SIGPIPE).
void write_all(int fd, const char* data, std::size_t size);

}  // namespace bench
