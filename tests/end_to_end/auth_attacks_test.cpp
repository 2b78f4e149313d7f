// Callers who cannot prove who they are, sent to the stand-in host as an attacker would send
// them: remote requests with missing, wrong or malformed auth info, and local requests whose
// session proof is missing, wrong or malformed. None changes anything or proves anyone, and the
// token store stays whole for the session's rightful client.

#include <gtest/gtest.h>
#include <qvagent/Token.h>

#include <boost/filesystem.hpp>
#include <map>
#include <string>
#include <vector>

#include "core/base64.h"
#include "host_process.h"
#include "remote_requests.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_cloud.h"
#include "tests/support/scratch_router.h"
#include "tests/support/session_hash.h"

namespace {

namespace fs = boost::filesystem;

const std::string hash = "0123456789ABCDEF0123456789ABCDEF";
const std::string unregistered = "Cannot authentificate user! User is not registered.";
const std::string no_credentials = "Cannot authentificate user! No auth credentials.";
const std::string wrong_format = "Cannot authentificate user! Auth information in wrong format.";

// The auth field of a remote request as it travels: the base64 text, or any text at all.
struct auth_case {
    const char* what;
    std::string field;
    std::string refusal;
};

std::vector<auth_case> refused_auth_fields() {
    using namespace std::string_literals;
    const std::string right = base64_encode("alice:password");
    return {
        {"missing", "", no_credentials},
        {"wrong password", base64_encode("alice:passwort"), unregistered},
        {"no colon", base64_encode("alicepassword"), wrong_format},
        {"empty name", base64_encode(":password"), unregistered},
        {"colon in the name", base64_encode("ali:ce:password"), unregistered},
        {"NUL after the name", base64_encode("alice\0:password"s), unregistered},
        {"NUL after the password", base64_encode("alice:password\0"s), unregistered},
        {"line break in the name", base64_encode("alice\n:password"), unregistered},
        {"escape in the name", base64_encode("al\x1b[2Jice:password"), unregistered},
        {"not base64 at all", "!!!*&^%$#@", no_credentials},
        {"base64 cut short", right.substr(0, right.size() - 4), unregistered},
        {"plain text, its colon a field's end", "alice:password", wrong_format},
        {"oversized", base64_encode("alice:" + std::string(300000, 'p')), unregistered},
    };
}

class AuthAttacks : public ScratchRouterTest {
  protected:
    void SetUp() override { write_file(music + "/song.mp3", "song"); }

    // A remote request whose fifth-from-last field is the raw `auth_field`.
    std::string request(const std::string& family, const std::string& guid,
                        const std::vector<std::string>& params,
                        const std::string& auth_field) const {
        std::string line = family + ":" + guid;
        for (const auto& param : params) line += ":" + param;
        return line + ":" + auth_field + ":" + base64_encode(cloud.url("/reply")) + "\n";
    }

    // A request of each kind that would change the device for a caller who got in.
    std::vector<std::string> damaging_requests(const std::string& guid,
                                               const std::string& auth_field) const {
        const std::string remove =
            R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device"><xs:transaction id="t1">)"
            R"(<xs:command id="c1" resource-id="FSRm" resource-type="FSRm"><m method="fs.rm">)"
            R"(<p name="file-or-folder">song.mp3</p><p name="from-folder">)" +
            music + "</p></m></xs:command></xs:transaction></r>";
        return {
            request("sys", guid + "-add", {"adduser", "mallory", base64_encode(hash), "m@x.org"},
                    auth_field),
            request("sys", guid + "-del", {"deleteuser", "bob", "x"}, auth_field),
            request("sys", guid + "-session", {"initlocalsession", "bob", "tok"}, auth_field),
            request("pvl", guid + "-rm", {"0", base64_encode(remove)}, auth_field),
        };
    }

    std::string music = router.volume(0) + "/music";
    LoopbackCloud cloud;
};

TEST_F(AuthAttacks, RemoteCallersWhoDoNotProveThemselvesChangeNothing) {
    const std::string users = router.state("users");
    const auto cases = refused_auth_fields();
    std::string input;
    std::map<std::string, const auth_case*> sent;  // by guid
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string guid = "g" + std::to_string(i);
        for (const auto& line : damaging_requests(guid, cases[i].field)) {
            input += line;
            sent[line.substr(line.find(':') + 1, line.find(':', 4) - line.find(':') - 1)] =
                &cases[i];
        }
    }
    const HostRun run = run_host({"serve"}, input);
    ASSERT_EQ(exit_code(run.status), 0) << run.err;

    // Every request is answered as refused, with the reason, before the host has gone.
    ASSERT_EQ(cloud.request_count(), static_cast<int>(sent.size()));
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const auto reply = cloud.next_request();
        ASSERT_TRUE(reply);
        const std::string& body = reply->body;
        const auto start = body.find("<guid>") + 6;
        const std::string guid = body.substr(start, body.find("</guid>") - start);
        ASSERT_EQ(sent.count(guid), 1u) << body;
        EXPECT_NE(body.find(R"(code="1")"), std::string::npos) << sent[guid]->what << body;
        EXPECT_NE(body.find(sent[guid]->refusal), std::string::npos) << sent[guid]->what << body;
    }
    EXPECT_EQ(router.state("users"), users);
    EXPECT_EQ(read_file(music + "/song.mp3"), "song");
    EXPECT_FALSE(fs::exists(router.path("tmp/quorvane_porvik_tokens")) &&
                 !fs::is_empty(router.path("tmp/quorvane_porvik_tokens")));
}

class LocalProof : public AuthAttacks {
  protected:
    ~LocalProof() override {
        if (!fs::is_directory(tokens)) return;
        for (const auto& entry : fs::directory_iterator(tokens)) Token::RemoveToken(entry.path());
    }
    HostRun validate(const std::string& hash, const std::string& timestamp,
                     const std::string& extra) const {
        return run_host({"validate", hash, timestamp, extra});
    }
    const std::string tokens = router.path("tmp/quorvane_porvik_tokens");
};

TEST_F(LocalProof, RequestsThatDoNotProveASessionGetNoUserAndLeaveTheStoreWhole) {
    const HostRun opened = run_host({"local", "sys", "initlocalsession", "bob", "tok1"}, "",
                                    {{"QVAGENT_AUTH", "alice:password"}});
    ASSERT_EQ(opened.out, "success\n") << opened.err;
    ASSERT_EQ(validate(sign("tok1", "/a", "10"), "10", "/a").out, "bob\n");  // the session moves on

    const struct {
        const char* what;
        std::string hash, timestamp, extra;
    } rows[] = {
        {"no hash", "", "1a", "/shares"},
        {"another token's hash", sign("tok2", "/shares", "1a"), "1a", "/shares"},
        {"the hash of other further text", sign("tok1", "/shares", "1a"), "1a", "/other"},
        {"the hash of another timestamp", sign("tok1", "/shares", "1b"), "1a", "/shares"},
        {"a replay", sign("tok1", "/a", "10"), "10", "/a"},
        {"the hash in capitals", "5D41402ABC4B2A76B9719D911017C592", "1a", "/shares"},
        {"not hexadecimal", std::string(32, 'z'), "1a", "/shares"},
        {"overlong hash", sign("tok1", "/shares", "1a") + std::string(100000, '0'), "1a",
         "/shares"},
        {"timestamp not hexadecimal", sign("tok2", "/shares", "zz"), "zz", "/shares"},
        {"timestamp beyond 64 bits", sign("tok2", "/shares", "1"), "1" + std::string(40, '0'),
         "/shares"},
        {"the token alone", "tok1", "1a", "/shares"},
    };
    for (const auto& row : rows) {
        const HostRun run = validate(row.hash, row.timestamp, row.extra);
        EXPECT_EQ(exit_code(run.status), 1) << row.what;
        EXPECT_EQ(run.out, "") << row.what;
        EXPECT_EQ(run.err, "qvagentd: no local session proves this request\n") << row.what;
    }

    // The one session is as it was: its file, its token and user, its list.
    ASSERT_EQ(std::distance(fs::directory_iterator(tokens), fs::directory_iterator()), 1);
    const auto file = fs::directory_iterator(tokens)->path();
    EXPECT_EQ(read_file(file.string()), "tok1\nbob\n");
    EXPECT_EQ(file.filename().string().substr(file.filename().string().rfind('_')), "_10");
    EXPECT_EQ(validate(sign("tok1", "/shares", "1a"), "1a", "/shares").out, "bob\n");
}

}  // namespace
