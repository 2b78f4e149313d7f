// Uploads read from standard input, in child processes whose standard input is a file: a body
// that the real curl made, and streams that end before or after the announced length.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <qvagent/upload.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/CmdHandlers/upload_streams.h"
#include "tests/support/file_contents.h"
#include "tests/support/log_capture.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scratch_router.h"

using namespace upload_streams;
using Tree = std::map<std::string, std::string>;

namespace {

// One HTTP request as it arrived on a socket of a loopback port from the kernel.
class CapturedRequest {
  public:
    CapturedRequest() : listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        port = bind_loopback(listener);
        if (listen(listener, 1) != 0) throw std::runtime_error("cannot listen on loopback");
        reader = std::thread([this] { take_one(); });
    }
    ~CapturedRequest() {
        shutdown(listener, SHUT_RDWR);
        if (reader.joinable()) reader.join();
        close(listener);
    }
    /// Waits for the request to be read whole.
    void wait() { reader.join(); }

    int port = 0;
    std::string head;
    std::string body;

  private:
    void take_one() {
        const int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) return;
        std::string received;
        char piece[65536];
        std::size_t length = std::string::npos;
        while (length == std::string::npos || received.size() < head.size() + length) {
            const ssize_t got = read(peer, piece, sizeof piece);
            if (got <= 0) break;
            received.append(piece, static_cast<std::size_t>(got));
            const auto end = received.find("\r\n\r\n");
            if (length == std::string::npos && end != std::string::npos) {
                head = received.substr(0, end + 4);
                const auto field = head.find("Content-Length: ");
                if (field == std::string::npos) break;
                length = std::stoul(head.substr(field + 16));
            }
        }
        body = received.substr(head.size());
        const std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)!write(peer, answer.data(), answer.size());
        close(peer);
    }

    int listener;
    std::thread reader;
};

class UploadFromStdin : public ScratchRouterTest {
  protected:
    std::string music = router.volume(0) + "/music";
    ScratchFolder scratch;
    LogRecords records;

    // Runs upload_from_stdin in a child whose standard input holds `input`; what the call left
    // unread comes back in `rest`.
    void upload_in_child(const std::string& input, const std::string& type, int64_t length) {
        write_file(scratch / "input", input);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int fd = open((scratch / "input").c_str(), O_RDONLY);
            if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) _exit(2);
            upload_from_stdin(type, length);
            std::string left;
            for (int c; (c = std::getchar()) != EOF;) left += static_cast<char>(c);
            write_file(scratch / "rest", left);
            _exit(0);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        rest = read_file(scratch / "rest");
    }

    std::string rest;
};

TEST_F(UploadFromStdin, LandsABodyMadeByCurlByteForByte) {
    const std::string name = "take [1] of 2, final.bin";
    const std::string bytes = random_bytes(3 * 1024 * 1024 + 17) + tricky_bytes();
    write_file(scratch / "source", bytes);
    CapturedRequest request;
    const auto sent =
        router.run({"curl", "-s", "-o", "/dev/null", "-H", "Expect:", "-F", "path=" + music + "/",
                    "-F", "file=@" + scratch / "source" + ";filename=\"" + name + "\"",
                    "http://127.0.0.1:" + std::to_string(request.port) + "/"});
    ASSERT_EQ(sent.status, 0);
    request.wait();
    const auto type_at = request.head.find("Content-Type: ");
    ASSERT_NE(type_at, std::string::npos);
    const std::string type =
        request.head.substr(type_at + 14, request.head.find("\r\n", type_at) - type_at - 14);
    upload_in_child(request.body, type, static_cast<int64_t>(request.body.size()));
    EXPECT_EQ(tree_contents(music), (Tree{{name, "file: " + bytes}}));
}

TEST_F(UploadFromStdin, LeavesWhatFollowsTheAnnouncedLengthUnread) {
    const std::string body = stream({path(music + "/"), file("a.txt", "content")});
    upload_in_child(body + "EXTRA", content_type(), static_cast<int64_t>(body.size()));
    EXPECT_EQ(tree_contents(music), (Tree{{"a.txt", "file: content"}}));
    EXPECT_EQ(rest, "EXTRA");
    EXPECT_EQ(records.count_exact("total bytes to read: " + std::to_string(body.size())), 1);
}

TEST_F(UploadFromStdin, ParsesTheLastBlockOfAStreamThatEndsEarly) {
    const std::string body = stream({path(music + "/"), file("a.txt", "content")});
    upload_in_child(body, content_type(), static_cast<int64_t>(body.size() + 1000));
    EXPECT_EQ(tree_contents(music), (Tree{{"a.txt", "file: content"}}));
    EXPECT_EQ(records.count_exact("EOF reached!"), 1);
}

TEST_F(UploadFromStdin, ReadsNothingForALengthOfZeroOrLess) {
    const std::string body = stream({path(music + "/"), file("a.txt", "content")});
    for (const int64_t length : {int64_t{0}, int64_t{-5}, int64_t{-4292866048}}) {
        upload_in_child(body, content_type(), length);
        EXPECT_TRUE(tree_contents(music).empty());
        EXPECT_EQ(rest, body);
    }
    // No read was tried: a negative length taken for a size would read past the buffer.
    EXPECT_EQ(records.count_exact("cannot read from stdin"), 0) << records.text();
}

// A sender that cannot go on before its bytes are taken (a pipe holds 64 KiB) must not wait for a
// whole chunk to be gathered: what has arrived is written first.
TEST_F(UploadFromStdin, WritesWhatHasArrivedBeforeTheRestIsSent) {
    const std::string bytes(1000, 'q');
    const std::string body = stream({path(music + "/"), file("a.bin", bytes)});
    const std::size_t first = body.find(bytes) + 600;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ends[1]);
        if (dup2(ends[0], STDIN_FILENO) < 0) _exit(2);
        upload_from_stdin(content_type(), static_cast<int64_t>(body.size()));
        _exit(0);
    }
    close(ends[0]);
    ASSERT_EQ(write(ends[1], body.data(), first), static_cast<ssize_t>(first));
    // Written at once, under a hidden temporary name until the file is whole.
    const auto arrived = [this] {
        for (const auto& entry : boost::filesystem::directory_iterator(music)) {
            boost::system::error_code missing;
            if (entry.path().filename().string().rfind(".qvagent-", 0) == 0 &&
                boost::filesystem::file_size(entry.path(), missing) == 600) {
                return entry.path().string();
            }
        }
        return std::string();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string partial;
    while ((partial = arrived()).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(partial.empty() ? "" : read_file(partial), bytes.substr(0, 600));
    EXPECT_FALSE(boost::filesystem::exists(music + "/a.bin"));
    ASSERT_EQ(write(ends[1], body.data() + first, body.size() - first),
              static_cast<ssize_t>(body.size() - first));
    close(ends[1]);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(tree_contents(music), (Tree{{"a.bin", "file: " + bytes}}));
}

TEST_F(UploadFromStdin, LandsAStreamOfOneWholeChunkAndOneByte) {
    const std::string framing = stream({path(music + "/"), file("a.bin", "")});
    const std::string bytes = random_bytes(2 * 1024 * 1024 + 1 - framing.size(), 5);
    const std::string body = stream({path(music + "/"), file("a.bin", bytes)});
    ASSERT_EQ(body.size(), 2u * 1024 * 1024 + 1);
    upload_in_child(body, content_type(), static_cast<int64_t>(body.size()));
    EXPECT_EQ(tree_contents(music), (Tree{{"a.bin", "file: " + bytes}}));
    EXPECT_EQ(records.count_exact("parsed not all data! need to parse: 1"), 0);
}

// A file is read ahead while the chunk before is written: once the stream is refused, the chunks
// that follow are still read up to the announced length, and none of them is written.
TEST_F(UploadFromStdin, ReadsAFileToItsLengthAfterTheStreamWasRefused) {
    const std::string body = "--not the boundary\r\n" + random_bytes(5 * 1024 * 1024, 9) +
                             stream({path(music + "/"), file("a.txt", "content")});
    upload_in_child(body + "EXTRA", content_type(), static_cast<int64_t>(body.size()));
    EXPECT_TRUE(tree_contents(music).empty());
    EXPECT_EQ(rest, "EXTRA");
    EXPECT_EQ(records.count_exact("parsed not all data! need to parse: 2097152"), 1);
}

}  // namespace
