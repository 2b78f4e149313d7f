// Clouds that hold the agent's reply posts: callbacks that drip their answer or never end it, and
// a flood of requests queued behind callbacks that keep silent. Each post ends within its limit,
// and a request beyond the wait queue's bound is refused at once, so the host keeps serving.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base64.h"
#include "core/thread_pool.h"
#include "host_process.h"
#include "memory_bound.h"
#include "remote_requests.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_cloud.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/scratch_router.h"
#include "tests/support/silent_server.h"

namespace {

// A callback that answers 200 with a chunked body that never ends: one byte now and then
// (`dripping`), or as fast as the client reads, up to 64 MiB. Each connection has a thread of its
// own, which ends when the client goes away or the server does.
class EndlessAnswerServer {
  public:
    explicit EndlessAnswerServer(bool dripping)
        : dripping(dripping),
          fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)),
          port(bind_loopback(fd)) {
        if (listen(fd, 128) != 0) throw std::runtime_error("cannot listen on a loopback port");
        acceptor = std::thread([this] { accept_all(); });
    }
    ~EndlessAnswerServer() {
        stopping = true;
        shutdown(fd, SHUT_RDWR);
        acceptor.join();
        for (auto& one : answers) one.join();
        close(fd);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/reply"; }

    /// Waits until `count` answers have begun.
    void wait_for_begun(std::size_t count) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return begun >= count; });
    }

    /// Waits until `count` answers have ended, by the client's leaving or at the cap; the bytes
    /// of body each sent.
    std::vector<long long> wait_for_ended(std::size_t count) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return ended.size() >= count; });
        return ended;
    }

  private:
    void accept_all() {
        for (;;) {
            const int post = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (post < 0) return;
            answers.emplace_back([this, post] { answer(post); });
        }
    }

    void answer(int post) {
        read_request(post);
        const std::string head =
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
        const std::string chunk =
            dripping ? "1\r\nx\r\n" : "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
        long long sent = 0;
        bool open = send_all(post, head);
        {
            const std::lock_guard<std::mutex> hold(lock);
            ++begun;
            changed.notify_all();
        }
        const long long cap = 64LL * 1024 * 1024;
        while (open && !stopping && sent < cap) {
            open = send_all(post, chunk);
            if (open) sent += static_cast<long long>(chunk.size());
            if (dripping) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        close(post);
        const std::lock_guard<std::mutex> hold(lock);
        if (!stopping) ended.push_back(sent);
        changed.notify_all();
    }

    // The head, and as many bytes after it as its Content-Length says.
    static void read_request(int post) {
        std::string text;
        char buffer[4096];
        for (;;) {
            const auto end = text.find("\r\n\r\n");
            if (end != std::string::npos) {
                const auto field = text.find("Content-Length: ");
                const auto length =
                    field == std::string::npos ? 0 : std::stoul(text.substr(field + 16));
                if (text.size() >= end + 4 + length) return;
            }
            const ssize_t got = recv(post, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }

    static bool send_all(int post, const std::string& text) {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t wrote = send(post, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (wrote <= 0) return false;
            done += static_cast<std::size_t>(wrote);
        }
        return true;
    }

    const bool dripping;
    const int fd;
    const int port;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    std::vector<std::thread> answers;  // only the acceptor adds, and only until it has ended
    std::mutex lock;
    std::condition_variable changed;
    std::size_t begun = 0;
    std::vector<long long> ended;
};

class StuckCloud : public ScratchRouterTest {
  protected:
    StuckCloud() {
        router.set_nvram("qvagent_log_to_console", "1");
        router.set_nvram("qvagent_log_level", "error");
    }

    static std::string request(const std::string& guid, const std::string& url) {
        return system_facts_request(guid, "alice:password", url) + "\n";
    }

    // Every worker busy with a post to `silent`, each taken there; the connections are given.
    static std::vector<int> occupy_workers(HostProcess& host, const SilentServer& silent) {
        std::vector<int> posts;
        for (int i = 0; i < hv::pool::thread_pool::worker_limit(); ++i) {
            host.write_input(request("busy" + std::to_string(i), silent.url()));
            posts.push_back(silent.take_post());
        }
        return posts;
    }

    // A line of too many parameters, refused when it is read: its record shows that every line
    // before it has been handed over.
    static std::string marker_line() { return "pvl:m" + std::string(80, ':') + "\n"; }
    static constexpr const char* marker_record = "Request of 80 parameters refused";

    // The refusals of requests whose guid starts with `prefix` (the marker line is refused too).
    static int refusals_in(const std::string& err, const std::string& prefix) {
        std::istringstream lines(err);
        int count = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.find("error: Request " + prefix) != std::string::npos &&
                line.find("refused: too many requests wait for a worker") != std::string::npos) {
                ++count;
            }
        }
        return count;
    }

    LoopbackCloud cloud;
};

// Whatever the callback sends, a post ends at its overall limit and the worker serves on: after
// more dripping callbacks than there are workers, a request to a working callback is answered.
TEST_F(StuckCloud, DrippingCallbacksLetGoOfTheirWorkersAtThePostLimit) {
    EndlessAnswerServer dripping(true);
    HostProcess host(SHORT_LIMITS_HOST, {"500", "1000", "16777216"});
    const int posts = hv::pool::thread_pool::worker_limit() + 1;
    for (int i = 0; i < posts; ++i)
        host.write_input(request("d" + std::to_string(i), dripping.url()));
    // While every worker is held, a local request is answered on its own thread as ever.
    dripping.wait_for_begun(static_cast<std::size_t>(hv::pool::thread_pool::worker_limit()));
    const HostRun local =
        run_host({"local", "pvl", "0",
                  R"(<r xmlns:xs="urn:pvl" src="host" dst="device"><xs:transaction id="t1">)"
                  R"(<xs:get id="c1" resource-id="SystemInfo" resource-type="SystemInfo"/>)"
                  R"(</xs:transaction></r>)"});
    EXPECT_NE(local.out.find("<Model>QV-R100</Model>"), std::string::npos) << local.out;
    host.write_input(request("good", cloud.url("/reply")));

    const auto reply = cloud.next_request(std::chrono::seconds(60));
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->body.find("<guid>good</guid>"), std::string::npos);
    EXPECT_EQ(dripping.wait_for_ended(posts).size(), static_cast<std::size_t>(posts));
    host.close_input();
    host.read_outputs();
    EXPECT_EQ(exit_code(host.wait_exit()), 0);
    EXPECT_NE(host.err().find("Send error: Timeout was reached"), std::string::npos) << host.err();
}

// "fs upload" to more targets that accept and never answer than there are workers: each transfer
// is let go at its limits and its tool ended, so a later request to a working callback is answered.
TEST_F(StuckCloud, SilentTransferTargetsLetGoOfTheirWorkersAtTheTransferLimits) {
    const std::string song = router.volume(0) + "/music/song.mp3";
    write_file(song, "12345");
    SilentServer silent;
    HostProcess host(SHORT_LIMITS_HOST, {"120000", "1000", "16777216", "1"},
                     {{"no_proxy", "*"}, {"NO_PROXY", "*"}});
    const int transfers = 40;
    for (int i = 0; i < transfers; ++i) {
        host.write_input(remote_request("fs", "t" + std::to_string(i),
                                        {"upload", song, base64_encode(silent.url())},
                                        "alice:password", cloud.url("/unused")) +
                         "\n");
    }
    host.write_input(remote_request("fs", "after", {"validatefile", song}, "alice:password",
                                    cloud.url("/reply")) +
                     "\n");
    const auto reply = cloud.next_request(std::chrono::seconds(60));
    ASSERT_TRUE(reply) << "no answer while the transfers hold the workers";
    EXPECT_NE(reply->body.find("<guid>after</guid>"), std::string::npos) << reply->body;
    host.close_input();
    host.read_outputs();
    EXPECT_EQ(exit_code(host.wait_exit()), 0) << host.err();
    const std::string failure = "The upload of " + song + " failed";
    int failed = 0;
    for (auto at = host.err().find(failure); at != std::string::npos;
         at = host.err().find(failure, at + 1)) {
        ++failed;
    }
    EXPECT_EQ(failed, transfers) << host.err().substr(0, 4000);
}

// The answer is read up to its limit and the rest left unread: the post counts as delivered.
TEST_F(StuckCloud, AnEndlessAnswerIsCutAfterItsFirstBytes) {
    EndlessAnswerServer endless(false);
    HostProcess host({"serve"});
    host.write_input(request("e1", endless.url()));
    const auto sent = endless.wait_for_ended(1);
    host.close_input();
    host.read_outputs();
    EXPECT_EQ(exit_code(host.wait_exit()), 0);
    // What the kernel's buffers took besides the 64 KiB read.
    EXPECT_LT(sent.at(0), 16LL * 1024 * 1024);
    EXPECT_EQ(host.err().find("Send error"), std::string::npos) << host.err();
}

// With every worker held by a silent callback, requests wait up to the queue's bound in number
// or in bytes of request text; each one beyond is refused at once with an error record.
TEST_F(StuckCloud, RequestsBeyondTheQueuesBoundAreRefusedAtOnce) {
    const std::string sample = request("w00", SilentServer().url());
    const struct {
        const char* name;
        std::string tasks, bytes;
        int waiting;
    } cases[] = {
        {"four requests", "4", "16777216", 4},
        {"three requests' text", "1000", std::to_string(3 * sample.size() + 1), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto silent = std::make_unique<SilentServer>();
        HostProcess host(SHORT_LIMITS_HOST, {"120000", c.tasks, c.bytes});
        const std::vector<int> posts = occupy_workers(host, *silent);
        for (int i = 0; i < 10; ++i) {
            host.write_input(request("w" + std::to_string(10 + i), silent->url()));
        }
        host.write_input(marker_line());
        ASSERT_TRUE(host.read_errors_until(marker_record)) << host.err();
        EXPECT_EQ(refusals_in(host.err(), "w"), 10 - c.waiting) << host.err();

        // The silent cloud goes away: every post fails, the queue drains, and the host ends.
        for (const int post : posts) close(post);
        silent.reset();
        host.close_input();
        host.read_outputs();
        EXPECT_EQ(exit_code(host.wait_exit()), 0);
    }
}

// A flood of long requests behind silent callbacks: the daemon's memory stays within its bound
// and all but the queue's thousand are refused.
TEST_F(StuckCloud, AFloodOfRequestsLeavesTheMemoryFlat) {
    auto silent = std::make_unique<SilentServer>();
    HostProcess host({"serve"});
    const std::vector<int> posts = occupy_workers(host, *silent);
    const int flood = 25000;
    const std::string padding(2000, 'p');
    std::thread writer([&] {
        for (int i = 0; i < flood; ++i) {
            host.write_input(request("f" + std::to_string(i) + padding, silent->url()));
        }
        host.write_input(marker_line());
    });
    const bool marked = host.read_errors_until(marker_record);
    writer.join();
    ASSERT_TRUE(marked) << host.err().substr(0, 1000);
    // A slow build may take longer for the flood than a silent post is given: each post let go
    // frees a worker, which takes one more waiting request.
    int let_go = 0;
    for (auto at = host.err().find("Send error"); at != std::string::npos;
         at = host.err().find("Send error", at + 1)) {
        ++let_go;
    }
    EXPECT_LE(refusals_in(host.err(), "f"), flood - 1000);
    EXPECT_GE(refusals_in(host.err(), "f"), flood - 1000 - let_go);

    for (const int post : posts) close(post);
    silent.reset();
    host.close_input();
    host.read_outputs();
    EXPECT_EQ(exit_code(host.wait_exit()), 0);
    expect_bounded_memory(host.peak_resident_kib());
}

}  // namespace
