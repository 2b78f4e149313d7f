// The stand-in host's serving loop, run as a child process against a scratch router, with the
// replies caught by a loopback cloud.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <boost/thread/thread.hpp>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/thread_pool.h"
#include "host_process.h"
#include "remote_requests.h"
#include "tests/support/loopback_cloud.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/scratch_router.h"
#include "tests/support/silent_server.h"

namespace {

class Serve : public ScratchRouterTest {
  protected:
    std::string request(const std::string& guid) const {
        return system_facts_request(guid, "alice:password", cloud.url("/reply")) + "\n";
    }

    LoopbackCloud cloud;
};

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int threads_of(pid_t pid) {
    int count = 0;
    for (const auto& entry :
         boost::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        static_cast<void>(entry);
        ++count;
    }
    return count;
}

// TCP connections of process `pid` to the loopback port `port`.
int connections_of(pid_t pid, int port) {
    std::set<std::string> sockets;  // "socket:[INODE]" links of its descriptors
    for (const auto& entry :
         boost::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        sockets.insert(boost::filesystem::read_symlink(entry.path()).string());
    }
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    char remote_port[8];
    std::snprintf(remote_port, sizeof remote_port, ":%04X", port);
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        const bool to_port = remote.size() > 5 && remote.substr(remote.size() - 5) == remote_port;
        if (to_port && sockets.count("socket:[" + inode + "]")) ++count;
    }
    return count;
}

// While the cloud keeps silent, the requests beyond the worker limit wait their turn: the host
// holds no more workers or connections than that, and every request posts in the end.
TEST_F(Serve, HoldsNoMoreWorkersOrConnectionsThanItsLimitWhileTheCloudKeepsSilent) {
    const int limit = hv::pool::thread_pool::worker_limit();
    const int requests = 3 * limit;
    const SilentServer silent;
    const auto request = [&](int i) {
        return system_facts_request("g" + std::to_string(i), "alice:password", silent.url()) + "\n";
    };
    HostProcess host({"serve"});
    host.write_input(request(0));
    std::vector<int> posts{silent.take_post()};
    // The pool has started its first workers; the process's other threads (the host's own and
    // any that a sanitizer or an emulator runs) stay as they are from here on.
    const int first_workers = std::max(1, static_cast<int>(boost::thread::hardware_concurrency()));
    const int other_threads = threads_of(host.pid()) - first_workers;
    for (int i = 1; i < requests; ++i) host.write_input(request(i));
    while (static_cast<int>(posts.size()) < limit) posts.push_back(silent.take_post());
    EXPECT_EQ(threads_of(host.pid()) - other_threads, limit);
    EXPECT_EQ(connections_of(host.pid(), silent.port()), limit);

    // A post answered by a closed connection fails, and its worker takes the next request.
    for (const int post : posts) close(post);
    for (int taken = limit; taken < requests; ++taken) close(silent.take_post());
    host.close_input();
    EXPECT_EQ(exit_code(host.wait_exit()), 0);
}

TEST_F(Serve, AnswersEveryLineAtItsCallbackBeforeItExits) {
    // An empty line between them, and no line feed after the last.
    const std::string last = request("g2");
    const HostRun run = run_host({"serve"}, request("g1") + "\n" + last.substr(0, last.size() - 1));

    EXPECT_EQ(exit_code(run.status), 0) << run.err;
    // Both replies are in before the host has gone.
    ASSERT_EQ(cloud.request_count(), 2);
    std::set<std::string> guids;
    for (int i = 0; i < 2; ++i) {
        const auto reply = cloud.next_request();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->method, "POST");
        EXPECT_EQ(reply->path, "/reply");
        EXPECT_EQ(reply->header("Authorization"), device_credentials);
        EXPECT_NE(reply->body.find(R"(method="sendpvl" code="0")"), std::string::npos)
            << reply->body;
        EXPECT_NE(reply->body.find("&lt;Model&gt;QV-R100&lt;/Model&gt;"), std::string::npos);
        guids.insert(reply->body.substr(reply->body.find("<guid>") + 6, 2));
    }
    EXPECT_EQ(guids, (std::set<std::string>{"g1", "g2"}));
}

// A reply that cannot be sent is told on standard error where no log output would tell it, and
// only there.
TEST_F(Serve, SaysOnStandardErrorWhyAReplyCannotBeSentWhereNothingIsLogged) {
    const int refusing = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(bind_loopback(refusing)) + "/reply";  // no listen
    const std::string cannot_send = "qvagent: cannot send a reply: ";
    const struct {
        const char* what;
        std::string url;
        const char* console;
        std::string errors;  // standard error holds it; "" for nothing at all
    } rows[] = {
        // In this order: the console stays on once a row has turned it on.
        {"refused, no log", refused, nullptr, cannot_send + "Couldn't connect to server\n"},
        {"delivered, no log", cloud.url("/reply"), nullptr, ""},
        {"refused, logged on the console", refused, "1", "Cannot send response to server."},
    };
    for (const auto& row : rows) {
        if (row.console) router.set_nvram("qvagent_log_to_console", row.console);
        router.set_nvram("qvagent_log_level", "error");
        const std::string line = system_facts_request("g1", "alice:password", row.url) + "\n";
        const HostRun run = run_host({"serve"}, line);
        EXPECT_EQ(exit_code(run.status), 0) << row.what;
        if (row.errors.empty()) {
            EXPECT_EQ(run.err, "") << row.what;
        } else {
            EXPECT_NE(run.err.find(row.errors), std::string::npos) << row.what << ": " << run.err;
        }
        if (row.console) {
            EXPECT_EQ(run.err.find(cannot_send), std::string::npos) << run.err;
        }
    }
    close(refusing);
}

TEST_F(Serve, LetsTheRequestInFlightAnswerWhenSIGTERMArrives) {
    // The user tool of the first request holds on until the test lets it go, so the signal
    // surely arrives while that request is in flight.
    const std::string started = router.path("started"), go = router.path("go");
    ASSERT_EQ(mkfifo(started.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
    router.replace_tool("nasctl_users",
                        "if [ ! -e \"$QVAGENT_ROOT/released\" ]; then\n"
                        "  : >\"$QVAGENT_ROOT/released\"\n"
                        "  echo started >\"$QVAGENT_ROOT/started\"\n"
                        "  read go <\"$QVAGENT_ROOT/go\"\n"
                        "fi\n"
                        "exec \"" QVAGENT_SOURCE_DIR "/platform/router/bin/nasctl_users\" \"$@\"");
    HostProcess host({"serve"});
    host.write_input(request("g1"));
    EXPECT_EQ(file_text(started), "started\n");

    host.terminate();
    std::ofstream(go) << "go\n";

    EXPECT_EQ(exit_code(host.wait_exit()), 0);
    EXPECT_EQ(cloud.request_count(), 1);  // standard input is still open
}

TEST_F(Serve, AsADaemonWritesItsPidFileAndServesTheInheritedInput) {
    HostProcess host({"serve", "--daemon"});
    const pid_t starter = host.pid();
    EXPECT_EQ(exit_code(host.wait_exit()), 0);  // the starting process leaves at once

    host.write_input(request("g1"));
    const auto reply = cloud.next_request();
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->body.find("<guid>g1</guid>"), std::string::npos);
    const std::string pid = file_text(router.path("var/run/qvagentd.pid"));
    EXPECT_FALSE(pid.empty());
    EXPECT_NE(pid, std::to_string(starter));

    host.close_input();
    host.read_outputs();  // ends when the daemon, the last holder of its output, has gone
    // Where the hard core-dump limit may not be raised, the host says so and goes on.
    std::string err = host.err();
    const std::string limit_note = "qvagentd: cannot lift the core-dump limit; going on\n";
    if (err.rfind(limit_note, 0) == 0) err.erase(0, limit_note.size());
    EXPECT_EQ(err, "");
}

}  // namespace
