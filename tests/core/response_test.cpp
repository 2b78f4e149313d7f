#include "core/Response.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <qvagent/Transaction.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "core/base64.h"
#include "core/nvram_helpers.h"
#include "tests/support/log_capture.h"
#include "tests/support/loopback_cloud.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/silent_server.h"

namespace {

class Delivery : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(nvram_set_value("quorvane_hostname", "device-7"), 0);
        ASSERT_EQ(nvram_set_value("quorvane_password", "s3cret"), 0);
    }

    // A remote transaction whose reply goes to `url`.
    static std::string request_to(const std::string& url) {
        return "pvl:guid-9:P0:" + base64_encode("alice:pw") + ":" + base64_encode(url);
    }

    ScratchRoot root;
};

// Standard output is a host's reply channel; what the server answers must not land there.
class StdoutCapture {
  public:
    explicit StdoutCapture(const std::string& path) : path(path), saved(dup(STDOUT_FILENO)) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    ~StdoutCapture() { restore(); }
    std::string restore() {
        if (saved >= 0) {
            fflush(stdout);
            dup2(saved, STDOUT_FILENO);
            close(saved);
            saved = -1;
        }
        std::ifstream in(path);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

  private:
    std::string path;
    int saved;
};

TEST_F(Delivery, PostsTheEnvelopeByteForByteWithBasicAuthentication) {
    LoopbackCloud cloud;
    Transaction t(request_to(cloud.url("/reply/9")), false);
    t.setMoniker("/root/devices");
    t.setMethod("sendpvl");
    t.setBodyType("pvl");
    t.setCode(CODE_OK);
    t.addResponseParam("R&D <ok>");
    const LogRecords records;
    StdoutCapture out(root / "stdout");
    Response::send(&t);
    EXPECT_EQ(out.restore(), "");

    const auto request = cloud.next_request();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->path, "/reply/9");
    EXPECT_EQ(request->header("Authorization"), "Basic ZGV2aWNlLTc6czNjcmV0");
    EXPECT_EQ(request->body,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<request moniker=\"/root/devices\" method=\"sendpvl\" code=\"0\">\n"
              "    <body type=\"pvl\">\n"
              "        <guid>guid-9</guid>\n"
              "        <value>R&amp;D &lt;ok&gt;</value>\n"
              "    </body>\n"
              "</request>\n");
    EXPECT_FALSE(records.contains("error: "));
    EXPECT_FALSE(records.contains("s3cret"));
}

TEST_F(Delivery, CountsAnyHttpStatusAsSent) {
    LoopbackCloud cloud;
    cloud.answer_with(500);
    const LogRecords records;
    EXPECT_TRUE(Response::send(cloud.url(), "body"));
    EXPECT_TRUE(cloud.next_request());
    EXPECT_FALSE(records.contains("error: "));
}

TEST_F(Delivery, CutsTheCredentialsTextAt255Characters) {
    const std::string user(200, 'u');
    const std::string password = std::string(54, 'p') + "XYZ";
    ASSERT_EQ(nvram_set_value("quorvane_hostname", user), 0);
    ASSERT_EQ(nvram_set_value("quorvane_password", password), 0);
    LoopbackCloud cloud;
    ASSERT_TRUE(Response::send(cloud.url(), "body"));
    const auto request = cloud.next_request();
    ASSERT_TRUE(request);
    const std::string basic = request->header("Authorization");
    ASSERT_EQ(basic.rfind("Basic ", 0), 0u);
    EXPECT_EQ(base64_decode(basic.substr(6)), user + ":" + std::string(54, 'p'));
}

// A port that refuses connections: bound, never listened on, held for the test.
class RefusingPort {
  public:
    RefusingPort() : fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), port(bind_loopback(fd)) {}
    ~RefusingPort() { close(fd); }
    int fd;
    int port = 0;
};

TEST_F(Delivery, ReportsWhatKeptTheEnvelopeFromTheServer) {
    LoopbackCloud cloud;
    const RefusingPort refusing;
    struct Case {
        std::string url;
        std::string error;
    };
    const Case cases[] = {
        {"", "Send error: URL using bad/illegal format or missing URL"},
        {"file://" + (root / "secret"), "Send error: Unsupported protocol"},
        {"gopher://127.0.0.1:" + std::to_string(cloud.port()) + "/",
         "Send error: Unsupported protocol"},
        {"ftp://127.0.0.1:" + std::to_string(cloud.port()) + "/",
         "Send error: Unsupported protocol"},
        {"http://127.0.0.1:" + std::to_string(refusing.port) + "/",
         "Send error: Couldn't connect to server"},
    };
    std::ofstream(root / "secret") << "not to be read";
    for (const auto& c : cases) {
        Transaction t(request_to(c.url), false);
        const LogRecords records;
        Response::send(&t);
        EXPECT_EQ(records.count_exact(c.error), 1) << c.url << "\n" << records.text();
        EXPECT_EQ(records.count_exact("Cannot send response to server."), 1);
    }
    EXPECT_EQ(cloud.request_count(), 0);
}

// Takes a minute: the limits are the library's own, 30 s to connect and 60 s without progress.
TEST_F(Delivery, GivesUpOnAServerThatNeverAcceptsOrNeverAnswers) {
    // A listener whose queue one connection fills: the kernel drops the next connection's
    // opening, and the client waits to connect.
    const int full = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int full_port = bind_loopback(full);
    ASSERT_EQ(listen(full, 0), 0);
    const int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(full_port));
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const SilentServer silent;

    const LogRecords records;
    bool never_accepted = true;
    std::thread connecting([&] {
        never_accepted =
            Response::send("http://127.0.0.1:" + std::to_string(full_port) + "/reply", "body");
    });
    EXPECT_FALSE(Response::send(silent.url(), "body"));
    connecting.join();
    EXPECT_FALSE(never_accepted);
    EXPECT_EQ(records.count_exact("Send error: Timeout was reached"), 2) << records.text();
    const int post = silent.take_post();  // the silent one had the whole request
    EXPECT_GE(post, 0);
    close(post);
    close(filler);
    close(full);
}

TEST_F(Delivery, SendsNothingToAnUntrustedHttpsServer) {
    LoopbackCloud cloud(root.path());
    Transaction t(request_to(cloud.url("/reply")), false);
    const LogRecords records;
    EXPECT_FALSE(Response::send(t.getCallbackUrl(), t.getResponse()));
    EXPECT_EQ(records.count_exact("Send error: SSL peer certificate or SSH remote key was not OK"),
              1)
        << records.text();
    EXPECT_EQ(cloud.request_count(), 0);
}

TEST_F(Delivery, ConnectsNowhereWithoutBothCredentials) {
    LoopbackCloud cloud;
    const std::pair<const char*, const char*> settings[] = {{"", "pw"}, {"device-7", ""}};
    for (const auto& [user, password] : settings) {
        ASSERT_EQ(nvram_set_value("quorvane_hostname", user), 0);
        ASSERT_EQ(nvram_set_value("quorvane_password", password), 0);
        Transaction t(request_to(cloud.url()), false);
        const LogRecords records;
        Response::send(&t);
        EXPECT_EQ(records.count_exact(
                      "Cannot send data to server because device credentials are not present"),
                  1);
        EXPECT_EQ(records.count_exact("Cannot send response to server."), 1);
    }
    EXPECT_EQ(cloud.request_count(), 0);
}

TEST(DeliveryWithoutATransaction, IsReportedAndSendsNothing) {
    const LogRecords records;
    Response::send(nullptr);
    EXPECT_EQ(records.count_exact("Error: <Response::send> invalid parameter: Transaction."), 1);
}

}  // namespace
