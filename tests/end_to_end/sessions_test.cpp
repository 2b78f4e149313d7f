// Local sessions through the stand-in host: opened by a local "sys" request whose auth info
// comes from the environment, then proving local requests through "validate".

#include <gtest/gtest.h>
#include <qvagent/Token.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <boost/interprocess/managed_shared_memory.hpp>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "host_process.h"
#include "tests/support/sanitized_build.h"
#include "tests/support/scratch_router.h"
#include "tests/support/session_hash.h"

namespace {

class LocalSession : public ScratchRouterTest {
  protected:
    // The sessions' segments live in the system's shared memory, outside the scratch folder.
    ~LocalSession() override {
        const boost::filesystem::path folder = router.path("tmp/quorvane_porvik_tokens");
        if (!boost::filesystem::is_directory(folder)) return;
        for (const auto& entry : boost::filesystem::directory_iterator(folder)) {
            Token::RemoveToken(entry.path());
        }
    }
};

TEST_F(LocalSession, IsOpenedWithTheAuthInfoOfTheEnvironmentAndProvesARequestOnce) {
    const std::vector<std::string> open{"local", "sys", "initlocalsession", "bob", "tok1"};
    const HostRun refused = run_host(open);
    EXPECT_EQ(exit_code(refused.status), 1);
    EXPECT_EQ(refused.out, "Cannot authentificate user! No auth credentials.\n");
    EXPECT_EQ(refused.err, "qvagentd: the sys request failed with code 1\n");

    const HostRun opened = run_host(open, "", {{"QVAGENT_AUTH", "alice:password"}});
    EXPECT_EQ(exit_code(opened.status), 0) << opened.err;
    EXPECT_EQ(opened.out, "success\n");

    const std::vector<std::string> validate{"validate", sign("tok1", "/shares", "1a"), "1a",
                                            "/shares"};
    const HostRun proven = run_host(validate);
    EXPECT_EQ(exit_code(proven.status), 0) << proven.err;
    EXPECT_EQ(proven.out, "bob\n");
    const HostRun replayed = run_host(validate);
    EXPECT_EQ(exit_code(replayed.status), 1);
    EXPECT_EQ(replayed.out, "");
    EXPECT_EQ(replayed.err, "qvagentd: no local session proves this request\n");
}

// A session's creator killed at any call after it took the token folder's lock, as the
// out-of-memory killer may end it, leaves nothing that holds the others up: every later check
// answers, a new session opens and proves a request, and no unfinished segment stays. Nor does
// its token file, the token in plain text, once a check has opened the folder after the kill,
// unless the session came whole.
class KilledSessionCreator : public LocalSession {
  protected:
    void SetUp() override {
#ifdef QVAGENT_TEST_EMULATOR
        GTEST_SKIP() << "the killing library is not known to reach the host under the emulator";
#endif
        if (sanitized_build) {
            GTEST_SKIP() << "the killing library cannot be loaded before the sanitizer's runtime";
        }
    }

    // A check that waits for ever would stop the test: it is ended after a minute, which only a
    // fault reaches, and then counts as no answer.
    HostRun check(const std::string& token) {
        const std::string time = timestamp_hex(++checks);
        return run_host_command("/usr/bin/timeout",
                                {"--signal=KILL", "60", QVAGENT_BINARY_DIR "/platform/qvagentd",
                                 "validate", sign(token, "/shares", time), time, "/shares"});
    }

    static HostRun run_host_command(const std::string& program,
                                    const std::vector<std::string>& args) {
        HostProcess host(program, args);
        host.close_input();
        host.read_outputs();
        const int status = host.wait_exit();
        return {status, host.out(), host.err(), host.peak_resident_kib()};
    }

    static std::string timestamp_hex(int count) {
        char text[16];
        std::snprintf(text, sizeof text, "%x", 0x6b34ad25 + count);
        return text;
    }

    HostRun open_session(const std::string& token, const std::map<std::string, std::string>& env) {
        auto all = env;
        all["QVAGENT_AUTH"] = "alice:password";
        return run_host({"local", "sys", "initlocalsession", "bob", token}, "", all);
    }

    std::set<std::string> token_files() const {
        std::set<std::string> names;
        for (const auto& entry : boost::filesystem::directory_iterator(folder())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    boost::filesystem::path folder() const { return router.path("tmp/quorvane_porvik_tokens"); }

    int checks = 0;
};

TEST_F(KilledSessionCreator, LeavesEveryLaterCheckAnsweringAndNewSessionsWorking) {
    ASSERT_EQ(exit_code(open_session("kept", {}).status), 0);
    const std::set<std::string> kept = token_files();
    bool killed = true;
    for (int at = 1; killed; ++at) {
        ASSERT_LT(at, 500) << "the creation never ended without its kill";
        SCOPED_TRACE("killed at call " + std::to_string(at) + " after the lock");
        const std::string token = "t" + std::to_string(at);
        const HostRun created =
            open_session(token, {{"LD_PRELOAD", KILL_AFTER_LOCK}, {"KILL_AT", std::to_string(at)}});
        killed = WIFSIGNALED(created.status) && WTERMSIG(created.status) == SIGKILL;
        if (!killed) {
            EXPECT_EQ(exit_code(created.status), 0) << created.err;
        }
        std::set<std::string> left = token_files();
        for (const auto& name : kept) left.erase(name);

        // The killed session may have come whole or not; either way its check answers.
        const HostRun own = check(token);
        EXPECT_NE(exit_code(own.status), -1) << "the check of the killed session did not answer";
        if (!killed) {
            EXPECT_EQ(own.out, "bob\n");
        }
        const HostRun other = check("kept");
        EXPECT_EQ(other.out, "bob\n") << "status " << other.status;

        // A segment is in place only when whole, and its unfinished copy is gone.
        for (const auto& name : left) {
            const std::string segment = name.substr(0, name.rfind('_'));
            EXPECT_FALSE(boost::filesystem::exists("/dev/shm/" + segment + ".part")) << name;
        }
        for (const auto& name : token_files()) {
            const std::string segment = name.substr(0, name.rfind('_'));
            EXPECT_TRUE(boost::filesystem::exists("/dev/shm/" + segment))
                << name << " holds a token without its session";
        }
    }
    ASSERT_EQ(exit_code(open_session("new", {}).status), 0);
    EXPECT_EQ(check("new").out, "bob\n");
}

// The same sessions and checks, with a check killed while it held a session's own lock.
class KilledSessionCheck : public KilledSessionCreator {};

// A process killed while it held a session segment's lock, as the out-of-memory killer may end a
// check, leaves that lock taken for good. Later checks pass over that session instead of waiting
// for it: the other sessions go on proving requests, new ones open, and it can be removed.
TEST_F(KilledSessionCheck, LeavesTheSessionItLockedPassedOverAndTheOthersAnswering) {
    namespace bip = boost::interprocess;
    ASSERT_EQ(exit_code(open_session("locked", {}).status), 0);
    ASSERT_EQ(token_files().size(), 1u);
    const std::string file = *token_files().begin();
    const std::string segment = file.substr(0, file.rfind('_'));
    ASSERT_EQ(exit_code(open_session("other", {}).status), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        bip::managed_shared_memory memory(bip::open_only, segment.c_str());
        auto die_holding_the_lock = [] { ::raise(SIGKILL); };
        memory.atomic_func(die_holding_the_lock);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    const HostRun locked = check("locked");
    EXPECT_EQ(exit_code(locked.status), 1) << "status " << locked.status << ": " << locked.err;
    EXPECT_EQ(locked.out, "");
    EXPECT_EQ(check("other").out, "bob\n");
    ASSERT_EQ(exit_code(open_session("new", {}).status), 0);
    EXPECT_EQ(check("new").out, "bob\n");

    // Removed in a child under an alarm, so that a removal that waits for the lock ends.
    const pid_t remover = fork();
    if (remover == 0) {
        ::alarm(60);
        Token::RemoveToken(folder() / file);
        _exit(0);
    }
    ASSERT_EQ(waitpid(remover, &status, 0), remover);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the removal did not end";
    EXPECT_FALSE(boost::filesystem::exists(folder() / file));
    EXPECT_FALSE(boost::filesystem::exists("/dev/shm/" + segment));
    if (boost::filesystem::exists(folder() / file)) {  // so that the fixture's removal ends
        boost::filesystem::remove(folder() / file);
        bip::shared_memory_object::remove(segment.c_str());
    }
}

}  // namespace
