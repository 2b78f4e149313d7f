// Remote requests built to exhaust the host: lines far beyond what the agent parses, parameters
// by the million, documents nested deeper than any reader should follow. Each is refused or
// answered with little memory, and the request after it is answered as usual.

#include <gtest/gtest.h>
#include <qvagent/Transaction.h>

#include <map>
#include <string>

#include "core/base64.h"
#include "host_process.h"
#include "remote_requests.h"
#include "tests/support/loopback_cloud.h"
#include "tests/support/scratch_router.h"

namespace {

// The idle host holds about 16 MiB; one request of the largest size parsed costs a few times its
// 8 MiB. Holding an oversized request whole, or a string per parameter, goes far beyond.
constexpr long memory_bound_kib = 96 * 1024;

class OversizedRequest : public ScratchRouterTest {
  protected:
    OversizedRequest() {
        router.set_nvram("qvagent_log_to_console", "1");
        router.set_nvram("qvagent_log_level", "error");
    }

    std::string request(const std::string& guid) const {
        return system_facts_request(guid, "alice:password", cloud.url("/reply")) + "\n";
    }

    // Writes `head`, then `filler` `times` over, then a line feed and a good request "g2", and
    // waits for the host to end, which it does once every reply has gone. Keeps the replies'
    // bodies by guid; the good request must be answered as usual.
    void serve_then_check(const std::string& head, const std::string& filler, int times) {
        HostProcess host({"serve"});
        host.write_input(head);
        for (int i = 0; i < times; ++i) host.write_input(filler);
        host.write_input("\n" + request("g2"));
        host.close_input();
        host.read_outputs();
        err = host.err();
        EXPECT_EQ(exit_code(host.wait_exit()), 0) << err;
        EXPECT_LT(host.peak_resident_kib(), memory_bound_kib);
        for (int count = cloud.request_count(); count > 0; --count) {
            const auto reply = cloud.next_request();
            ASSERT_TRUE(reply);
            const auto guid = reply->body.find("<guid>");
            ASSERT_NE(guid, std::string::npos) << reply->body;
            replies[reply->body.substr(guid + 6, 2)] = reply->body;
        }
        EXPECT_NE(replies["g2"].find("&lt;Model&gt;QV-R100&lt;/Model&gt;"), std::string::npos);
    }

    LoopbackCloud cloud;
    std::string err;
    std::map<std::string, std::string> replies;
};

TEST_F(OversizedRequest, LineBeyondTheParsedLengthIsDroppedUnheld) {
    // 64 MiB without a line feed: held whole, and copied for every read, it would cost minutes
    // and several times its size.
    serve_then_check("pvl:g1:0:", std::string(1024 * 1024, 'A'), 64);
    EXPECT_NE(err.find("qvagentd: a request line of more than 8388608 bytes is dropped\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(replies.size(), 1u);
}

TEST_F(OversizedRequest, MillionsOfParametersAreRefusedWhole) {
    serve_then_check("pvl:g1", std::string(1024 * 1024, ':'), 4);
    EXPECT_NE(err.find("Request of 4194304 parameters refused: more than 64"), std::string::npos)
        << err;
    EXPECT_EQ(replies.size(), 1u);  // a refused request has no address to answer
}

TEST_F(OversizedRequest, DocumentNestedDeeperThanTheReaderFollowsIsAnsweredEmpty) {
    const int depth = 400000;
    std::string document = R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device">)";
    for (int i = 0; i < depth; ++i) document += "<a>";
    for (int i = 0; i < depth; ++i) document += "</a>";
    document += "</r>";
    const std::string line = remote_request("pvl", "g1", {"0", base64_encode(document)},
                                            "alice:password", cloud.url("/reply"));
    ASSERT_LE(line.size(), Transaction::max_request_length);
    serve_then_check(line, "", 0);
    // What the reader refuses is no document: the answer is empty, as for any text not XML.
    EXPECT_NE(replies["g1"].find(R"(method="sendpvl" code="0")"), std::string::npos)
        << replies["g1"];
    EXPECT_EQ(replies["g1"].find("xs:transaction"), std::string::npos) << replies["g1"];
}

}  // namespace
