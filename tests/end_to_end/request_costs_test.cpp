// Floods of requests and documents built to make the agent hold memory or time without end: long
// lines behind callbacks that never answer, documents of tiny elements, an element of thousands
// of attributes, a collection that hides its shares from the count. The daemon's peak stays
// within 64 MiB of its idle figure, each is refused or answered as failed before any of it is
// carried out, and legitimate work of the same size is done as before.

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "core/base64.h"
#include "host_process.h"
#include "memory_bound.h"
#include "remote_requests.h"
#include "tests/support/loopback_cloud.h"
#include "tests/support/scratch_router.h"

namespace {

constexpr long bound_above_idle_kib = 64 * 1024;

const std::string head =
    R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device"><xs:transaction id="t1">)";
const std::string tail = "</xs:transaction></r>";

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A child's peak counts the pages its parent held when it forked: the test lets go of its own
// free memory first, so that only the daemon's shows.
HostProcess started_host() {
    malloc_trim(0);
    return HostProcess({"serve"});
}

class RequestCost : public ScratchRouterTest {
  protected:
    RequestCost() {
        router.set_nvram("qvagent_log_to_console", "1");
        router.set_nvram("qvagent_log_level", "error");
    }

    std::string pvl_line(const std::string& guid, const std::string& document,
                         const std::string& auth = "alice:password") const {
        return remote_request("pvl", guid, {"0", base64_encode(document)}, auth,
                              cloud.url("/reply")) +
               "\n";
    }

    // The daemon's peak after it has answered one request and ended: what it holds idle.
    long idle_peak_kib() {
        HostProcess host = started_host();
        host.write_input(system_facts_request("idle", "alice:password", cloud.url("/reply")) +
                         "\n");
        host.close_input();
        host.read_outputs();
        EXPECT_EQ(exit_code(host.wait_exit()), 0);
        EXPECT_TRUE(cloud.next_request());
        return host.peak_resident_kib();
    }

    // Starts the daemon, then feeds it `count` lines made by `line` on a thread of its own, so
    // that the daemon's records are read meanwhile, then a good request; waits for the daemon to
    // end and checks its peak and that the good request was answered. With `release`, a marker
    // line follows, and `release` runs once the daemon has read it. Keeps the replies by guid and
    // the records. The lines are made one at a time after the daemon has started: a child's
    // peak counts what its parent held when it forked.
    void serve(int count, const std::function<std::string(int)>& line, long idle_kib,
               const std::function<void()>& release = {}) {
        HostProcess host = started_host();
        std::thread writer([&] {
            for (int i = 0; i < count; ++i) host.write_input(line(i));
            // Refused as soon as it is read: every line before it has been handed over.
            if (release) host.write_input("pvl:m" + std::string(80, ':') + "\n");
            host.write_input(system_facts_request("good", "alice:password", cloud.url("/reply")) +
                             "\n");
            host.close_input();
        });
        if (release) {
            EXPECT_TRUE(host.read_errors_until("Request of 80 parameters refused"));
            release();
        }
        host.read_outputs();
        writer.join();
        err = host.err();
        EXPECT_EQ(exit_code(host.wait_exit()), 0) << err.substr(0, 2000);
        if (host_memory_is_measured) {
            EXPECT_LT(host.peak_resident_kib(), idle_kib + bound_above_idle_kib)
                << "idle: " << idle_kib << " KiB";
        }
        while (const auto reply = cloud.next_request(std::chrono::milliseconds(100))) {
            const auto guid = reply->body.find("<guid>");
            ASSERT_NE(guid, std::string::npos) << reply->body;
            const auto end = reply->body.find("</guid>", guid);
            replies[reply->body.substr(guid + 6, end - guid - 6)] = reply->body;
        }
        EXPECT_NE(replies["good"].find("&lt;Model&gt;QV-R100&lt;/Model&gt;"), std::string::npos);
    }

    // Each of `count` requests "dN" was answered as failed, or refused at once with a record.
    void expect_failed_or_refused(int count) {
        int refused = occurrences(err, "refused: the requests waiting for a worker hold too much") +
                      occurrences(err, "refused: too many requests wait for a worker");
        for (int i = 0; i < count; ++i) {
            const auto reply = replies.find("d" + std::to_string(i));
            if (reply == replies.end()) continue;
            EXPECT_NE(reply->second.find(R"(method="sendpvl" code="1")"), std::string::npos)
                << reply->second.substr(0, 1000);
        }
        EXPECT_EQ(static_cast<int>(replies.size()) - 1 + refused, count) << err.substr(0, 2000);
    }

    LoopbackCloud cloud;
    std::string err;
    std::map<std::string, std::string> replies;
};

// The XML reader checks each new attribute of an element against all the earlier ones: an
// element of 150,000 attributes would hold a worker for a minute.
TEST_F(RequestCost, AnElementOfThousandsOfAttributesIsRefusedBeforeItIsRead) {
    const long idle = idle_peak_kib();
    std::string attributes;
    for (int i = 0; attributes.size() < 1000 * 1000; ++i) {
        attributes += " a" + std::to_string(i) + "=''";
    }
    serve(
        1, [&](int) { return pvl_line("d0", head + "<e" + attributes + "/>" + tail); }, idle);
    expect_failed_or_refused(1);
    EXPECT_NE(err.find("PVL document with an element of "), std::string::npos)
        << err.substr(0, 2000);
}

// A method attribute on a collection hid its shares from the count, while every one of them was
// added: the shares count whatever the collection carries.
TEST_F(RequestCost, ACollectionThatNamesAMethodHasItsSharesCounted) {
    const long idle = idle_peak_kib();
    std::string shares;
    for (int i = 0; i < 300; ++i) {
        shares += "<Share><Property_List><Volume_Id>usb0</Volume_Id><Share_Name>s" +
                  std::to_string(i) + "</Share_Name></Property_List></Share>";
    }
    const std::string document =
        head + R"(<xs:add id="a" c-resource-id="Shares" resource-type="Share">)" +
        R"(<Share_Collection method="x">)" + shares + "</Share_Collection></xs:add>" + tail;
    serve(
        1, [&](int) { return pvl_line("d0", document); }, idle);
    expect_failed_or_refused(1);
    EXPECT_NE(err.find("PVL document of 302 commands, methods and their entries refused"),
              std::string::npos)
        << err.substr(0, 2000);
    EXPECT_FALSE(boost::filesystem::exists(router.volume(0) + "/s0"));
}

}  // namespace
