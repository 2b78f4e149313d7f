#pragma once
// The built qvagentd (or another program of the build) run as a child process, with pipes on its
// three standard streams.
//
// Not thread-safe. The child inherits the test's environment (set up a scratch router first),
// plus the variables given to start(). Only the test's own child is ever signalled.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class HostProcess {
  public:
    /// Starts qvagentd with `args`; throws std::runtime_error when it cannot.
    explicit HostProcess(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& extra_env = {});
    /// Starts `program` (a full path) with `args` instead, under `file_size_limit` as below
    /// when it is not 0.
    HostProcess(const std::string& program, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& extra_env = {},
                std::uint64_t file_size_limit = 0);
    /// Starts qvagentd with `args` unable to make a file larger than `file_size_limit` bytes
    /// (RLIMIT_FSIZE, SIGXFSZ ignored): a write past it fails with EFBIG, as on a full volume.
    HostProcess(const std::vector<std::string>& args,
                const std::map<std::string, std::string>& extra_env, std::uint64_t file_size_limit);
    ~HostProcess();  // kills a child still running, and reaps it
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    pid_t pid() const { return child; }
    void write_input(const std::string& text);
    void close_input();
    void terminate();  // SIGTERM to the child

    /// Waits for the child's exit; its status as waitpid gives it.
    int wait_exit();
    /// The most memory the child ever had resident, in KiB; known once wait_exit has returned.
    long peak_resident_kib() const { return peak_kib; }
    /// Reads standard output and standard error to their end, which comes when every process
    /// holding them has closed them (a daemon that the child left behind included).
    void read_outputs();
    /// Reads both outputs until standard error holds `text`, or both have ended; true when found.
    bool read_errors_until(const std::string& text);

    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

  private:
    void start(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& extra_env, std::uint64_t file_size_limit);

    pid_t child = -1;
    long peak_kib = 0;
    int input = -1, output = -1, errors = -1;
    std::string out_, err_;
};

struct HostRun {
    int status;  // as waitpid gives it
    std::string out, err;
    long peak_resident_kib;
};

/// Runs qvagentd to its end with `input` on its standard input.
HostRun run_host(const std::vector<std::string>& args, const std::string& input = "",
                 const std::map<std::string, std::string>& extra_env = {});

/// The exit code of a normal exit, -1 for a signal.
int exit_code(int status);
