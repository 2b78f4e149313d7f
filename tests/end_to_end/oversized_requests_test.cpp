// Remote requests built to exhaust the host: lines far beyond what the agent parses, parameters
// by the million, documents nested deeper than any reader should follow. Each is refused or
// answered with little memory, and the request after it is answered as usual.

#include <gtest/gtest.h>
#include <qvagent/Transaction.h>

#include <boost/filesystem/operations.hpp>
#include <map>
#include <string>

#include "core/base64.h"
#include "host_process.h"
#include "memory_bound.h"
#include "pvl/request_parser.h"
#include "remote_requests.h"
#include "tests/support/loopback_cloud.h"
#include "tests/support/scratch_router.h"

namespace {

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
        expect_bounded_memory(host.peak_resident_kib());
        for (; taken < cloud.request_count(); ++taken) {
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
    int taken = 0;  // of the cloud's requests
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

// A document of one transaction that holds `element` over and over, up to `length` bytes; a "#"
// in it becomes the element's number.
TEST_F(OversizedRequest, FieldsOfMegabytesAreRefusedWithinTheBound) {
    const std::string huge(5 * 1024 * 1024, 'u');
    const std::string facts =
        base64_encode(R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device"><xs:transaction id="t1">)"
                      R"(<xs:get id="c1" resource-id="SystemInfo" resource-type="SystemInfo"/>)"
                      R"(</xs:transaction></r>)");
    const std::string reply = cloud.url("/reply");
    const struct {
        const char* name;
        std::string request;
        std::string record;
    } cases[] = {
        {"user name", remote_request("pvl", "g1", {"0", facts}, huge + ":password", reply),
         "Cannot authentificate user!"},
        {"callback address",
         remote_request("pvl", "g1", {"0", facts}, "alice:password", reply + "/" + huge), ""},
        {"new user's name",
         remote_request("sys", "g1", {"adduser", huge, "x", "y"}, "alice:password", reply),
         "syscmd:AddUser"},
        {"file to send",
         remote_request(
             "fs", "g1",
             {"upload", router.volume(0) + "/music/" + huge, base64_encode(cloud.url("/put"))},
             "alice:password", reply),
         "cannot examine path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        replies.clear();
        serve_then_check(c.request, "", 0);
        EXPECT_NE(err.find(c.record), std::string::npos) << err.substr(0, 1000);
    }
}

std::string document_of(const std::string& element, std::size_t length) {
    const std::string head = R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device">)"
                             R"(<xs:transaction id="t1">)";
    const std::string tail = "</xs:transaction></r>";
    const auto number = element.find('#');
    std::string document = head;
    for (int i = 0; document.size() + element.size() + 8 + tail.size() <= length; ++i) {
        document += number == std::string::npos
                        ? element
                        : std::string(element).replace(number, 1, std::to_string(i));
    }
    return document + tail;
}

TEST_F(OversizedRequest, DocumentBeyondTheParsedLengthIsAnsweredAsFailed) {
    // Small elements cost the XML reader tens of times their text.
    const std::string document = document_of("<a/>", 4 * 1024 * 1024);
    serve_then_check(remote_request("pvl", "g1", {"0", base64_encode(document)}, "alice:password",
                                    cloud.url("/reply")),
                     "", 0);
    EXPECT_NE(replies["g1"].find(R"(method="sendpvl" code="1")"), std::string::npos)
        << replies["g1"];
    EXPECT_NE(err.find("pvlcmd: catch exception: PVL document of " +
                       std::to_string(document.size()) + " bytes refused: more than 1048576"),
              std::string::npos)
        << err;
}

// Each command, method and collection entry can run the router's tools: thousands would hold a
// worker for many minutes, and an addition would make a folder for each share.
TEST_F(OversizedRequest, DocumentOfMoreOperationsThanCarriedOutIsAnsweredAsFailed) {
    const std::string head = R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device">)"
                             R"(<xs:transaction id="t1">)";
    const std::string tail = "</xs:transaction></r>";
    const auto times = [](const std::string& text, int count) {
        std::string all;
        for (int i = 0; i < count; ++i) all += text;
        return all;
    };
    std::string shares;
    for (int i = 0; i < 2500; ++i) {
        shares += "<Share><Property_List><Volume_Id>usb0</Volume_Id><Share_Name>s" +
                  std::to_string(i) + "</Share_Name></Property_List></Share>";
    }
    const struct {
        const char* name;
        std::string document;
    } cases[] = {
        {"300 queries",
         document_of(R"(<xs:get id="c" resource-id="SystemInfo" resource-type="SystemInfo"/>)",
                     300 * 70)},
        {"256 listings in one command",
         head + R"(<xs:get id="g" resource-id="FSGrabNode" resource-type="FSGrabNode">)" +
             times(R"(<m method="fs.grab"><p name="path">)" + router.volume(0) + "/music</p></m>",
                   256) +
             "</xs:get>" + tail},
        {"an addition of 2,500 shares",
         head +
             R"(<xs:add id="a" c-resource-id="Shares" resource-type="Share"><Share_Collection>)" +
             shares + "</Share_Collection></xs:add>" + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        replies.clear();
        serve_then_check(remote_request("pvl", "g1", {"0", base64_encode(c.document)},
                                        "alice:password", cloud.url("/reply")),
                         "", 0);
        EXPECT_NE(replies["g1"].find(R"(method="sendpvl" code="1")"), std::string::npos)
            << replies["g1"];
        EXPECT_NE(err.find(" commands, methods and their entries refused: more than 256"),
                  std::string::npos)
            << err;
        EXPECT_FALSE(boost::filesystem::exists(router.volume(0) + "/s0"));
    }
}

// Every path of a listing is tested against the shares, from one listing of the shares, not one
// per path; the last path is the one listed.
TEST_F(OversizedRequest, ListingOfThousandsOfPathsListsTheSharesOnce) {
    router.set_nvram("qvagent_log_level", "debug");
    std::string paths;
    for (int i = 0; i < 2000; ++i) paths += "<p name=\"path\">" + router.volume(1) + "/public</p>";
    const std::string document =
        R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device"><xs:transaction id="t1">)"
        R"(<xs:get id="g" resource-id="FSGrabNode" resource-type="FSGrabNode">)"
        R"(<m method="fs.grab">)" +
        paths + "<p name=\"path\">" + router.volume(0) + "/music</p></m></xs:get>" +
        "</xs:transaction></r>";
    serve_then_check(remote_request("pvl", "g1", {"0", base64_encode(document)}, "alice:password",
                                    cloud.url("/reply")),
                     "", 0);
    EXPECT_NE(replies["g1"].find(R"(method="sendpvl" code="0")"), std::string::npos)
        << replies["g1"];
    EXPECT_NE(replies["g1"].find("fsgrab r=\"" + router.volume(0) + "/music"), std::string::npos)
        << replies["g1"];
    std::size_t share_listings = 0;
    for (auto at = err.find("list_shares command"); at != std::string::npos;
         at = err.find("list_shares command", at + 1)) {
        ++share_listings;
    }
    EXPECT_LE(share_listings, 4u) << err.substr(0, 4000);
}

TEST_F(OversizedRequest, DocumentNestedDeeperThanTheReaderFollowsIsAnsweredEmpty) {
    // Within the parts a document may have, far beyond the depth the reader follows.
    const int depth = 40000;
    std::string document = R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device">)";
    for (int i = 0; i < depth; ++i) document += "<a>";
    for (int i = 0; i < depth; ++i) document += "</a>";
    document += "</r>";
    const std::string line = remote_request("pvl", "g1", {"0", base64_encode(document)},
                                            "alice:password", cloud.url("/reply"));
    ASSERT_LE(document.size(), pvl::max_document_length);
    serve_then_check(line, "", 0);
    // What the reader refuses is no document: the answer is empty, as for any text not XML.
    EXPECT_NE(replies["g1"].find(R"(method="sendpvl" code="0")"), std::string::npos)
        << replies["g1"];
    EXPECT_EQ(replies["g1"].find("xs:transaction"), std::string::npos) << replies["g1"];
}

}  // namespace
