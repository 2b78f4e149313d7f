// The host's start-up: a real daemon, found again through its pid file and its records.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <qvagent/daemon.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>

#include "core/nvram_helpers.h"
#include "tests/core/host_process.h"
#include "tests/core/syslog_collector.h"
#include "tests/support/planted_entries.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = boost::filesystem;

// Whether `pid` is gone, or left unreaped, within 20 s. Its parent is not this process.
bool ends_soon(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t name_end = stat.rfind(") ");
        if (stat.empty() || (name_end != std::string::npos && stat[name_end + 2] == 'Z')) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(DaemonStartUp, DetachesAndLogsToTheCollectorAndTheRotatingFile) {
    ScratchRoot root;
    SyslogCollector collector;
    fs::create_directories(root / "var/run");
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"qvagent_log_to_console", "yes"},
             {"qvagent_log_to_udp", "yes"},
             {"qvagent_log_udp_hostname", "127.0.0.1"},
             {"qvagent_log_udp_port", std::to_string(collector.port)},
             {"qvagent_log_to_file", "yes"},
             {"qvagent_log_file_max_size", "512"},
             {"qvagent_log_level", "info"}}) {
        ASSERT_EQ(nvram_set_value(key, value), 0);
    }

    const HostRun host = run_core_host({"start-as-daemon"}, root / "console");
    ASSERT_TRUE(host.exited_with(0)) << host.status << ": " << host.output;

    std::vector<std::string> datagrams;
    while (datagrams.empty() || datagrams.back().find("daemon done") == std::string::npos) {
        datagrams.push_back(collector.receive());
        ASSERT_NE(datagrams.back(), "") << "the daemon stopped sending";
    }
    ASSERT_EQ(datagrams.size(), 42u);
    const std::string daemon_pid = read_file(root / "var/run/qvagentd.pid");
    ASSERT_NE(daemon_pid, std::to_string(host.pid));

    std::smatch facts;
    ASSERT_TRUE(std::regex_search(datagrams[0], facts,
                                  std::regex("\\(" + daemon_pid + "\\) info : daemon pid=" +
                                             daemon_pid + " sid=(\\d+) (.*)$")))
        << datagrams[0];
    EXPECT_NE(facts[1], daemon_pid);  // the session's leader, the first child, has gone
    EXPECT_NE(facts[1], std::to_string(host.pid));
    EXPECT_EQ(facts[2], "cwd=/ umask=0 hup=ignored chld=ignored core=unlimited");

    // The records before "daemon done" are all on disk, spread over rotated files.
    std::string logged;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(root / "tmp")) {
        logged += read_file(entry.path().string());
        ++files;
    }
    EXPECT_GT(files, 2);
    for (int i = 0; i < 40; ++i) {
        EXPECT_NE(logged.find(") info : daemon record " + std::to_string(i) + " "),
                  std::string::npos)
            << i;
    }
    // Once all three processes have ended, the host's buffered output is there once.
    ASSERT_TRUE(ends_soon(std::stoi(facts[1])));
    ASSERT_TRUE(ends_soon(std::stoi(daemon_pid)));
    const std::string output = read_file(root / "console");
    const std::size_t first = output.find("host output before the start-up");
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find("host output before the start-up", first + 1), std::string::npos)
        << output;
    // Before the start-up only the console was there.
    EXPECT_NE(host.output.find("info : before the start-up"), std::string::npos) << host.output;
    EXPECT_EQ(logged.find("before the start-up"), std::string::npos);
}

TEST(DaemonStartUp, OnlyArmsTheLoggerWhenInitIsAlreadyTheParent) {
    ScratchRoot root;
    fs::create_directories(root / "var/run");
    ASSERT_EQ(nvram_set_value("qvagent_log_to_file", "yes"), 0);
    ASSERT_EQ(nvram_set_value("qvagent_log_level", "info"), 0);
    ASSERT_TRUE(run_core_host({"start-orphaned"}, root / "output").exited_with(0));

    const std::string log = root / "tmp/unnamed_log";
    std::string lines;
    std::smatch done;
    const std::regex last("orphan (done pid=(\\d+)|adopted)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::regex_search(lines = read_file(log), done, last)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << read_file(root / "output");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (done[1] == "adopted") GTEST_SKIP() << "orphans here are adopted by a subreaper, not init";
    const std::string pid = done[2];
    EXPECT_NE(lines.find("(" + pid + ") info : the process is already daemon.\n"),
              std::string::npos)
        << lines;
    EXPECT_EQ(read_file(root / "var/run/qvagentd.pid"), pid);  // no fork: the same process
}

class PidFile : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(root / "var/run"); }
    std::string path() const { return root / "var/run/qvagentd.pid"; }
    void write_old(const std::string& text) const { std::ofstream(path()) << text; }
    ScratchRoot root;
};

// Runs `body` in a child process and waits for it; returns the child's pid.
template <typename Body>
pid_t in_child(Body body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return child;
}

TEST_F(PidFile, HoldsOnlyTheIdOfTheLastProcessToWriteIt) {
    write_old("12345678901234567890\n");
    const pid_t child = in_child([] { return lock_process(); });
    EXPECT_EQ(read_file(path()), std::to_string(child));
    EXPECT_EQ(lock_process(), 0);
    EXPECT_EQ(read_file(path()), std::to_string(getpid()));
}

TEST_F(PidFile, IsCreatedReadableByAllAndWritableByItsOwner) {
    const mode_t mask = umask(022);
    lock_process();
    umask(mask);
    struct stat facts {};
    ASSERT_EQ(stat(path().c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0644u);
}

TEST_F(PidFile, RefusesWhileAnotherProcessHoldsTheLock) {
    write_old("4242");
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        close(done[1]);
        const int fd = open(path().c_str(), O_WRONLY);
        char byte = 0;
        if (fd < 0 || lockf(fd, F_LOCK, 0) != 0 || write(ready[1], "x", 1) != 1) _exit(1);
        _exit(read(done[0], &byte, 1) == 0 ? 0 : 1);  // holds the lock until the test is done
    }
    close(ready[1]);
    close(done[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    try {
        lock_process();
        ADD_FAILURE() << "the pid file was written under another process's lock";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(e.what() == std::string(std::strerror(EACCES)) ||
                    e.what() == std::string(std::strerror(EAGAIN)))
            << e.what();
    }
    EXPECT_EQ(read_file(path()), "4242");
    close(done[1]);
    close(ready[0]);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(PidFile, KeepsASecondDaemonFromStartingWhileTheFirstRuns) {
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t first = fork();
    if (first == 0) {
        close(done[1]);
        char byte = 0;
        if (lock_process() != 0 || write(ready[1], "x", 1) != 1) _exit(1);
        _exit(read(done[0], &byte, 1) == 0 ? 0 : 1);  // runs on until the test is done
    }
    close(ready[1]);
    close(done[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    EXPECT_THROW(lock_process(), std::runtime_error);
    EXPECT_EQ(read_file(path()), std::to_string(first));
    close(done[1]);
    close(ready[0]);
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Each row puts something under the pid file's name that writing as root would damage.
TEST_F(PidFile, RefusesALinkOrAnythingButAFileOfItsOwnUnderItsName) {
    const std::string victim = root / "victim";
    const std::string missing = root / "would-be-made";
    for (const auto& row : planted_entries(victim, missing)) {
        fs::remove_all(path());
        std::ofstream(victim) << "precious";
        ASSERT_EQ(row.plant(path()), 0) << row.what;
        EXPECT_THROW(lock_process(), std::runtime_error) << row.what;
        EXPECT_EQ(read_file(victim), "precious") << row.what;
        EXPECT_FALSE(fs::exists(missing)) << row.what;
    }
}

TEST_F(PidFile, FailsWithTheSystemsTextWhenItsFolderIsMissing) {
    fs::remove_all(root / "var/run");
    try {
        lock_process();
        ADD_FAILURE() << "no error for a missing folder";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), std::string(std::strerror(ENOENT)));
    }
}

}  // namespace
