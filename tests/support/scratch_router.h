#pragma once
// A stand-in router of a test's own, laid out by platform/router/make-scratch-router in a fresh
// folder: nvram with device credentials and the registration owner "owner", the users owner,
// alice and bob, two volumes (real folders) and the shares music, photos (first volume) and
// public (second volume), the fixed programs at their paths.
//
// While the object lives, QVAGENT_ROOT names its folder and PATH starts with the router's own
// bin folder (see `replace_tool`), then the stand-in tools, then the nvram tool. Both are
// restored and the folder removed when it goes. Construct it before the test ignores SIGCHLD:
// it runs the layout command and waits for it. Not thread-safe: it changes the environment.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

class ScratchRouter {
  public:
    static constexpr const char* owner = "owner";

    ScratchRouter();  // throws std::runtime_error when the router cannot be laid out
    ~ScratchRouter();
    ScratchRouter(const ScratchRouter&) = delete;
    ScratchRouter& operator=(const ScratchRouter&) = delete;

    /// The router's folder (QVAGENT_ROOT); only letters, digits, "_" and "/".
    const std::string& root() const { return root_; }
    /// `relative` under the root: path("opt/qvagent/downloader").
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }
    /// Mount path of volume 0 (drive C:\) or 1 (drive D:\).
    std::string volume(int index) const;

    std::optional<std::string> nvram(const std::string& key) const;
    void set_nvram(const std::string& key, const std::string& value) const;

    struct run_result {
        int status;  // as waitpid gives it; -1 when it could not be run or waited for
        std::string output;
    };
    /// Runs a program found on the router's PATH and captures its standard output.
    run_result run(const std::vector<std::string>& argv) const;

    /// Puts a shell script with `body` under `name` in front of the stand-in tools, for a tool
    /// that fails or prints what a test needs.
    void replace_tool(const std::string& name, const std::string& body) const;
    /// From here on, every run of the stand-in tool `name` leaves a line that `runs_of` counts.
    void count_runs_of(const std::string& name) const;
    /// The runs of `name` since `count_runs_of`.
    std::size_t runs_of(const std::string& name) const;
    /// Marks `pid` as a running process called `name`, for the router's pidof.
    void add_process(const std::string& name, pid_t pid) const;
    /// The text of a state file of the router: "users", "shares", "run_remote.log", ... ("" when
    /// there is none).
    std::string state(const std::string& name) const;

  private:
    void tear_down();

    std::string root_;
    std::optional<std::string> old_root_;
    std::optional<std::string> old_path_;
};

/// A test with a fresh scratch router.
class ScratchRouterTest : public ::testing::Test {
  protected:
    ScratchRouter router;
};
