/*
 * Runs real shells and programs through the HVS runner and checks their status, output, input,
 * descriptors and signals. Expected statuses are raw wait statuses: an exit code sits in the
 * second byte, so "exit 3" gives 3 << 8 = 768, and a death by signal gives the bare signal number.
 * Tests on the fixture run twice, with SIGCHLD ignored and at its default; the plain ones run
 * once.
 */
#include "device/tools/run_tool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

HVS::child_result run(std::vector<std::string> argv, std::optional<std::string> input = {}) {
    return HVS::run_child({std::move(argv), HVS::child_output::capture, std::move(input)});
}

// The daemon ignores SIGCHLD; these tests run as the daemon does, and once more as a plain
// process, since a status must come through both ways.
class Runner : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        // While SIGCHLD is ignored, Linux reaps ended children by itself and a later waitpid fails
        // with ECHILD, which is how a status could get lost.
        if (GetParam()) signal(SIGCHLD, SIG_IGN);
    }
    // A signal's handling belongs to the whole process, so it is put back before the next test.
    void TearDown() override { signal(SIGCHLD, SIG_DFL); }
};

INSTANTIATE_TEST_SUITE_P(SigchldIgnored, Runner, ::testing::Bool());

TEST_P(Runner, DeliversTheTrueStatusOfEveryEnding) {
    const struct {
        const char* line;
        int status;
    } rows[] = {
        {"true", 0},
        {"exit 1", 1 << 8},
        {"exit 3", 3 << 8},
        {"exec no-such-program-anywhere", 127 << 8},
        {"kill -TERM $$", SIGTERM},
        {"kill -KILL $$", SIGKILL},
    };
    for (const auto& row : rows) EXPECT_EQ(HVS::run_shell(row.line), row.status) << row.line;
    // Without a shell in between, a program that cannot be found still gives 127, the code a shell
    // uses for it.
    EXPECT_EQ(HVS::run_tool({"no-such-program-anywhere"}), 127 << 8);
    EXPECT_EQ(HVS::run_tool({"false"}), 1 << 8);
}

TEST_P(Runner, EachOfManyThreadsGetsItsOwnChildsStatusAndOutput) {
    constexpr int threads = 12;
    constexpr int rounds = 8;
    std::vector<std::thread> workers;
    // Each thread counts in its own element, so no lock is needed; the counts are read after the
    // join.
    std::vector<int> wrong(threads, 0);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &wrong] {
            for (int round = 0; round < rounds; ++round) {
                // Each run gets its own number, from 0 to 11 * 8 + 7 = 95, which fits an exit
                // code. Thread 5 in round 2 expects the output "42" and the status 42 << 8, so a
                // mix-up between children shows in either one.
                const std::string code = std::to_string(t * rounds + round);
                const auto result = run({"sh", "-c", "echo " + code + "; exit " + code});
                const int expected = code == "0" ? 0 : std::stoi(code) << 8;
                if (result.status != expected || result.output != code + "\n") ++wrong[t];
            }
        });
    }
    for (auto& worker : workers) worker.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

TEST_P(Runner, ShellOutputComesBackWholeAndUnchanged) {
    EXPECT_EQ(HVS::exec_ext_app("printf 'a\\nb\\n'", true), "a\nb\n");
    const std::string long_line(600, 'x');
    EXPECT_EQ(HVS::exec_ext_app(("echo " + long_line).c_str(), true), long_line + "\n");
    // The expected string is built with its length, 3, because a literal alone would end at the
    // NUL.
    EXPECT_EQ(HVS::exec_ext_app("printf 'a\\000b'", true), std::string("a\0b", 3));
    EXPECT_EQ(HVS::exec_ext_app("no-such-program-anywhere 2>/dev/null", true), "");
    EXPECT_EQ(HVS::exec_ext_app(nullptr, true), "");
}

TEST_P(Runner, UncapturedOutputIsStillReadToItsEnd) {
    // Far more than a pipe holds: the shell reaches "exit 0" only if every byte was read.
    EXPECT_EQ(HVS::exec_ext_app("head -c 1000000 /dev/zero; echo done", false), "");
    // Were the output closed early, head would fail or die of SIGPIPE, and the status would not be
    // 0.
    EXPECT_EQ(
        HVS::run_child(
            {{"sh", "-c", "head -c 1000000 /dev/zero"}, HVS::child_output::discard, std::nullopt})
            .status,
        0);
}

TEST_P(Runner, WaitsForABackgroundProgramThatHoldsTheOutput) {
    // The shell ends right after "early", but the background program has inherited the output, so
    // its end comes only after "late".
    EXPECT_EQ(HVS::exec_ext_app("(sleep 0.3; echo late) & echo early", true), "early\nlate\n");
}

// A program that outlives its limit is killed and reaped, whether its output is captured,
// dropped or the agent's own, and also while a program of its own still holds the output; one
// that ends in time gives its own status.
TEST_P(Runner, EndsAChildAtItsTimeLimitAndReapsIt) {
    const ScratchFolder scratch;
    const std::string pid_file = scratch / "pid";
    const struct {
        const char* line;
        HVS::child_output output;
        int status;
    } rows[] = {
        {"exec sleep 1000", HVS::child_output::capture, SIGKILL},
        {"exec sleep 1000", HVS::child_output::discard, SIGKILL},
        {"exec sleep 1000", HVS::child_output::inherit, SIGKILL},
        {"sleep 1000 & echo $! >'HOLDER'; exec sleep 1000", HVS::child_output::capture, SIGKILL},
        {"exit 3", HVS::child_output::capture, 3 << 8},
    };
    for (const auto& row : rows) {
        // $$ is the shell's own number and exec keeps it for the sleep, so the file names the very
        // process that run_child started and has to reap.
        std::string line = "echo $$ >'" + pid_file + "'; echo started; " + row.line;
        // In the row with this mark, a background sleep holds the output open after the main
        // program is killed. Waiting for the end of output there would last 1000 seconds.
        if (const auto at = line.find("HOLDER"); at != std::string::npos)
            line.replace(at, 6, scratch / "holder");
        HVS::child_request request{{"sh", "-c", line}, row.output, std::nullopt};
        request.time_limit = std::chrono::milliseconds(300);
        const HVS::child_result result = HVS::run_child(request);
        EXPECT_EQ(result.status, row.status) << row.line;
        if (row.output == HVS::child_output::capture) {
            EXPECT_EQ(result.output, "started\n");
        }
        // Gone, not even a zombie: a signal can no longer reach the number.
        const pid_t pid = std::stoi(read_file(pid_file));
        // Signal 0 sends nothing and only asks whether the process exists; for a zombie it would
        // still succeed.
        EXPECT_EQ(kill(pid, 0), -1) << row.line;
        EXPECT_EQ(errno, ESRCH) << row.line;
    }
    kill(std::stoi(read_file(scratch / "holder")), SIGKILL);  // the program's own, kept alive
}

TEST_P(Runner, ChildReadsTheHandedDescriptorAndHasNoOther) {
    const ScratchFolder scratch;
    write_file(scratch / "handed", "the handed file\n");
    // Opened with close-on-exec, so the child can have it only if the runner passes it on purpose.
    // It arrives there as number 4, whatever its number is here.
    const int handed = open((scratch / "handed").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(handed, 3);
    HVS::child_request request{
        {"sh", "-c", "cat /dev/fd/4; ls /proc/$$/fd"}, HVS::child_output::capture, std::nullopt};
    request.handed = handed;
    const HVS::child_result result = HVS::run_child(request);
    EXPECT_EQ(result.status, 0);
    // The listing is of the shell's own descriptors, found through $$: the standard three and the
    // handed one.
    EXPECT_EQ(result.output, "the handed file\n0\n1\n2\n4\n");
    EXPECT_EQ(fcntl(handed, F_GETFD), FD_CLOEXEC);  // still the caller's, as it was
    close(handed);
}

TEST(Runner, ArgumentsReachTheToolUnchanged) {
    // A shell would expand, split or drop many of these. printf repeats its format for each
    // argument, and the brackets make even the empty one visible, as "[]".
    const std::vector<std::string> odd = {"a b",  "$(id)", "`id`", "'q'",       "\"",    ";|&<>*?",
                                          "x\\y", "",      "-n",   "new\nline", "$HOME", "~"};
    std::vector<std::string> argv = {"printf", "[%s]"};
    argv.insert(argv.end(), odd.begin(), odd.end());
    std::string expected;
    for (const auto& argument : odd) expected += "[" + argument + "]";
    const auto result = run(argv);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, expected);
}

TEST(Runner, ChildReadsTheGivenInputOrNothing) {
    const std::string config = "user = \"host:secret\"\n";
    EXPECT_EQ(run({"cat"}, config).output, config);
    EXPECT_EQ(run({"cat"}, std::string()).output, "");
    // With no input given, cat must still meet the end of its input at once; on an inherited
    // terminal it would wait.
    const auto unfed = run({"cat"});
    EXPECT_EQ(unfed.status, 0);
    EXPECT_EQ(unfed.output, "");
}

TEST(Runner, InputBeyondWhatThePipeHoldsStartsNothing) {
    // 1 << 20 is 1 MiB, while a Linux pipe holds 64 KiB by default. The status -1 belongs to no
    // ending of a child, so it marks a run that never began.
    const auto result = run({"cat"}, std::string(1 << 20, 'x'));
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.output, "");
}

TEST(Runner, ChildGetsDefaultSignalsAndNoOtherDescriptors) {
    // Ignored signals and the blocked mask pass through exec, so without a reset the child would
    // start with these settings. The zero masks that grep reads from its own status show that
    // neither came through.
    signal(SIGTERM, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    const int leaky = open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
    ASSERT_GE(leaky, 3);

    EXPECT_EQ(HVS::exec_ext_app("grep -E '^Sig(Blk|Ign)' /proc/self/status", true),
              "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
    EXPECT_EQ(run({"sh", "-c", "ls /proc/$$/fd"}).output, "0\n1\n2\n");
    // Run again with input, as the pipe that feeds it must show up only as descriptor 0.
    EXPECT_EQ(run({"sh", "-c", "ls /proc/$$/fd"}, "x").output, "0\n1\n2\n");
    close(leaky);
}

}  // namespace
