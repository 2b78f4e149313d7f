// Uploads through the real transfer tool to a loopback cloud. A stand-in in front of the tool
// notes its argument list, then runs the machine's own.

#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/CmdHandlers/command_requests.h"
#include "tests/support/log_capture.h"
#include "tests/support/loopback_cloud.h"
#include "tests/support/own_program.h"
#include "tests/support/scratch_router.h"

namespace {

namespace fs = boost::filesystem;
const std::string alice = "alice:password";

std::string random_bytes(std::size_t count) {
    std::mt19937 draw(7);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(draw());
    return bytes;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Upload : public ScratchRouterTest {
  protected:
    void SetUp() override {
        // The router's own bin folder, where this stand-in lies, leads PATH: the rest finds the
        // machine's tool. Proxies of the machine would take the loopback request elsewhere.
        router.replace_tool("curl",
                            "printf '[%s]\\n' \"$@\" >>\"$QVAGENT_ROOT/curl_arguments\"\n"
                            "unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY\n"
                            "PATH=${PATH#*:} exec curl \"$@\"");
        router.set_nvram("quorvane_password", "se\"cr\\et\tpass");
    }
    std::string file(const std::string& name, const std::string& content) const {
        const std::string path = router.volume(0) + "/music/" + name;
        fs::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::unique_ptr<Transaction> upload(const std::string& guid, const std::string& path,
                                        const std::string& url) const {
        auto transaction = remote_request("fs", guid, {"upload", path, b64(url)}, alice);
        run_command("fs", *transaction);
        return transaction;
    }
    std::string arguments() const { return read_file(router.path("curl_arguments")); }

    LoopbackCloud cloud;
};

TEST_F(Upload, PutsTheFileByteForByteWithTheTokenHeaderAndTheDeviceCredentials) {
    const std::string content = random_bytes(300000);
    const std::string path = file("a [1] {x} 'q' \"d\"; b.bin", content);
    const auto transaction = upload("guid-7", " " + path + " ", cloud.url("/up/1"));
    EXPECT_EQ(transaction->getCode(), CODE_NOREPLY);
    EXPECT_EQ(transaction->getMethod(), "upload");
    EXPECT_EQ(responses(*transaction),
              (std::vector<std::string>{path, "file is opened to be upload"}));

    const auto request = cloud.next_request();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "PUT");
    EXPECT_EQ(request->path, "/up/1");
    EXPECT_TRUE(request->body == content) << request->body.size();
    EXPECT_EQ(request->header("Content-Length"), "300000");
    EXPECT_EQ(request->header("Transfer-Encoding"), "");
    EXPECT_EQ(request->header("IO-Token"), "guid-7");
    EXPECT_EQ(request->header("Authorization"), "Basic " + b64("device_1234:se\"cr\\et\tpass"));
    const std::string listed = arguments();
    EXPECT_EQ(listed.find("se\"cr"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("device_1234"), std::string::npos) << listed;
    // The file opened and checked by the agent, not its name; bounded at 30 s to connect, 60 s
    // below 1 KiB/s and 120 s plus the file's time at 1 KiB/s (293 s for its 300,000 bytes).
    for (const char* expected :
         {"[-T]\n[/dev/fd/4]\n", "[--connect-timeout]\n[30]\n", "[--speed-limit]\n[1024]\n",
          "[--speed-time]\n[60]\n", "[--max-time]\n[413]\n"}) {
        EXPECT_NE(listed.find(expected), std::string::npos) << expected << listed;
    }
}

// The tool names a file in an address that ends in a folder, encoded as it encodes it (the
// cloud reads the path decoded); it is named the same although the tool reads a descriptor.
TEST_F(Upload, NamesTheFileInAnAddressWithoutAFileNameAsTheToolWould) {
    const std::string path = file("a b+\xc3\xbc%.txt", "12345");
    const struct {
        std::string url;
        std::string sent;
        std::string reached;
    } rows[] = {
        {"/up/", "/up/a%20b%2b%c3%bc%25.txt", "/up/a b+\xc3\xbc%.txt"},
        {"/", "/a%20b%2b%c3%bc%25.txt", "/a b+\xc3\xbc%.txt"},
        {"/up/?q=1", "/up/a%20b%2b%c3%bc%25.txt?q=1", "/up/a b+\xc3\xbc%.txt"},
        {"/up", "/up", "/up"},
    };
    for (const auto& row : rows) {
        upload("g", path, cloud.url(row.url));
        const auto request = cloud.next_request();
        ASSERT_TRUE(request) << row.url;
        EXPECT_EQ(request->path, row.reached) << row.url;
        EXPECT_EQ(request->body, "12345") << row.url;
        EXPECT_NE(arguments().find("[" + cloud.url(row.sent) + "]\n"), std::string::npos)
            << row.url << arguments();
    }
}

// The tool reads "[1-3]" and "{a,b}" in a URL as patterns that expand to several addresses.
TEST_F(Upload, SendsTheFileOnceToTheVeryUrlNamedEvenWhenItLooksLikeAPattern) {
    const std::string path = file("song.mp3", "12345");
    for (const std::string target : {"/up/[1-3]", "/up/{a,b}/x"}) {
        const auto transaction = upload("g", path, cloud.url(target));
        EXPECT_EQ(transaction->getCode(), CODE_NOREPLY);
        const auto request = cloud.next_request();
        ASSERT_TRUE(request) << target;
        EXPECT_EQ(request->path, target);
        EXPECT_EQ(request->body, "12345");
    }
    EXPECT_EQ(cloud.request_count(), 2);
}

// The transfer tool would take settings, even another address, from the home folder's file.
TEST_F(Upload, ReadsNoPersonalSettingsOfTheTransferTool) {
    const std::string home = router.path("home");
    fs::create_directories(home);
    fs::ofstream(home + "/.curlrc") << "header = \"X-Personal: read\"\n";
    router.replace_tool("curl",
                        "HOME='" + home +
                            "'\n"
                            "unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY\n"
                            "PATH=${PATH#*:} exec curl \"$@\"");
    const std::string path = file("song.mp3", "12345");
    upload("g", path, cloud.url("/up"));
    const auto request = cloud.next_request();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->header("X-Personal"), "");
    EXPECT_EQ(request->body, "12345");
}

struct RefusedCase {
    const char* name;
    std::string guid;
    std::string url;  // "CLOUD" stands for the loopback cloud's address
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedUpload : public testing::WithParamInterface<RefusedCase>, public Upload {};

TEST_P(RefusedUpload, StartsNothing) {
    const std::string path = file("song.mp3", "12345");
    const std::string url = GetParam().url == "CLOUD" ? cloud.url("/up") : GetParam().url;
    const auto transaction = upload(GetParam().guid, path, url);
    EXPECT_EQ(transaction->getCode(), CODE_FAILED);
    EXPECT_EQ(responses(*transaction),
              (std::vector<std::string>{path, "file is opened to be upload"}));
    EXPECT_EQ(arguments(), "");
    EXPECT_EQ(cloud.request_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, RefusedUpload,
                         testing::Values(RefusedCase{"EmptyUrl", "g", ""},
                                         RefusedCase{"OptionUrl", "g", "-K/etc/passwd"},
                                         RefusedCase{"FileUrl", "g", "file:///tmp/x"},
                                         RefusedCase{"FtpUrl", "g", "ftp://127.0.0.1/x"},
                                         RefusedCase{"UrlWithoutScheme", "g", "ftp.example.com/x"},
                                         RefusedCase{"GuidWithLineBreak", "g\r\nX-Extra", "CLOUD"},
                                         RefusedCase{"GuidWithTab", "g\tx", "CLOUD"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Upload, AcceptsAnHttpsAddressInAnyLetterCase) {
    const std::string path = file("song.mp3", "12345");
    const auto transaction = upload("g", path, "HTTP" + cloud.url("/up").substr(4));
    EXPECT_EQ(transaction->getCode(), CODE_NOREPLY);
    ASSERT_TRUE(cloud.next_request());
}

TEST_F(Upload, SendsNothingOfAFolderAMissingFileOrAFileOutsideTheShares) {
    fs::ofstream(router.path("outside.txt")) << "x";
    const struct {
        std::string path;
        std::string pending;
    } rows[] = {
        {router.volume(0) + "/music", "filesystem command failed"},
        {router.volume(0) + "/music/missing", "filesystem command failed"},
        {router.path("outside.txt"), "file is opened to be upload"},
        {"", "filesystem command failed"},
        // Read by name, a FIFO would hold the tool and its worker until someone writes to it.
        {router.volume(0) + "/music/fifo", "file is opened to be upload"},
        {router.volume(0) + "/music/link", "file is opened to be upload"},
    };
    ASSERT_EQ(mkfifo((router.volume(0) + "/music/fifo").c_str(), 0644), 0);
    fs::create_symlink(file("linked.txt", "x"), router.volume(0) + "/music/link");
    for (const auto& row : rows) {
        const auto transaction = upload("g", row.path, cloud.url("/up"));
        EXPECT_EQ(transaction->getCode(), CODE_FAILED) << row.path;
        EXPECT_EQ(responses(*transaction), (std::vector<std::string>{row.path, row.pending}));
    }
    EXPECT_EQ(arguments(), "");
}

// Runs in a process of its own, so that its records are the first the logger writes: an upload
// and a download whose fields include the auth info leave no secret in any record.
bool transfers_left_no_secret() {
    capture_log_records();
    ScratchRouter router;
    router.set_nvram("quorvane_password", "device-secret-77");
    LoopbackCloud cloud;
    const std::string path = router.volume(0) + "/music/song.mp3";
    fs::ofstream(path) << "12345";
    const LogRecords records;
    auto upload = remote_request("fs", "g1", {"upload", path, b64(cloud.url("/up"))}, alice);
    run_command("fs", *upload);
    auto download = remote_request("fs", "g2", {"download", "x", "y", "p3", "p4"}, alice);
    run_command("fs", *download);
    const bool arrived = cloud.next_request().has_value();
    const std::string text = records.text();
    bool clean = arrived && text.find("run string is ") != std::string::npos;
    for (const std::string& secret : {std::string("device-secret-77"), b64(alice), alice,
                                      b64("device_1234:device-secret-77")}) {
        clean = clean && text.find(secret) == std::string::npos;
    }
    return clean;
}

// The router goes before the process ends, since the child of a death test runs no destructor
// of what outlives the call.
[[noreturn]] void transfer_and_check_records() { std::_Exit(transfers_left_no_secret() ? 0 : 1); }

TEST(TransferRecords, HoldNoCredentialAndNoAuthInfo) {
    SKIP_DEATH_TEST_UNDER_EMULATOR();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(transfer_and_check_records(), testing::ExitedWithCode(0), "");
}

}  // namespace
