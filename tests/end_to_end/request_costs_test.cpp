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
#include <mutex>
#include <string>
#include <thread>

#include "core/base64.h"
#include "core/thread_pool.h"
#include "host_process.h"
#include "memory_bound.h"
#include "remote_requests.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_cloud.h"
#include "tests/support/scratch_router.h"
#include "tests/support/silent_server.h"

namespace {

constexpr long bound_above_idle_kib = 64 * 1024;
constexpr std::size_t line_limit = 8 * 1024 * 1024;

const std::string head =
    R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device"><xs:transaction id="t1">)";
const std::string tail = "</xs:transaction></r>";

std::string repeated(const std::string& text, std::size_t count) {
    std::string all;
    all.reserve(text.size() * count);
    for (std::size_t i = 0; i < count; ++i) all += text;
    return all;
}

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

// A line of the longest length parsed, of guid `guid`, that ends with `closing`.
std::string long_line(const std::string& guid, const std::string& closing) {
    std::string line = "pvl:" + guid + ":0:";
    return line + std::string(line_limit - line.size() - closing.size() + 1, 'A') + closing;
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

// Lines of 8 MiB with a wrong password, each answered to a callback that never answers: a
// request lets go of its line before its reply is posted, and what waits is bounded in bytes.
TEST_F(RequestCost, LongLinesBehindSilentCallbacksStayWithinTheBound) {
    const long idle = idle_peak_kib();
    auto silent = std::make_unique<SilentServer>();
    const std::string closing =
        ":" + base64_encode("alice:wrong") + ":" + base64_encode(silent->url()) + "\n";
    // The posts wait on the silent callback until the last line has been read.
    serve(
        40, [&](int i) { return long_line("l" + std::to_string(i), closing); }, idle,
        [&] { silent.reset(); });
    EXPECT_GE(occurrences(err, "Cannot authentificate user!"), 1) << err.substr(0, 2000);
}

// The refusal's record names the caller, and a worker decodes and copies the name: user names
// of 5 MiB of control characters, logged whole, cost each worker four times that in a formatting
// buffer it keeps, and what its allocation arena kept of the copies stayed resident too.
TEST_F(RequestCost, UserNamesOfMegabytesStayWithinTheBound) {
    const long idle = idle_peak_kib();
    auto silent = std::make_unique<SilentServer>();
    const std::string closing = ":" +
                                base64_encode(std::string(5 * 1024 * 1024, '\x01') + ":wrong") +
                                ":" + base64_encode(silent->url()) + "\n";
    serve(
        40, [&](int i) { return "pvl:u" + std::to_string(i) + ":0:" + closing; }, idle,
        [&] { silent.reset(); });
    EXPECT_NE(err.find(" more bytes]"), std::string::npos) << err.substr(0, 2000);
}

// The guid and the callback address stay while the reply's post waits on its callback, and the
// post carries both; the family is copied for the task: 32 posts of megabytes each would hold the
// daemon's memory for minutes.
TEST_F(RequestCost, LongFamiliesGuidsAndCallbackAddressesAreRefusedWhenRead) {
    const long idle = idle_peak_kib();
    auto silent = std::make_unique<SilentServer>();
    const std::string huge(5 * 1024 * 1024, 'x');
    const std::string auth = ":" + base64_encode("alice:wrong") + ":";
    const struct {
        const char* name;
        std::function<std::string(int)> line;
        std::string refusal;
    } cases[] = {
        {"guids",
         [&](int i) {
             return "pvl:" + std::to_string(i) + huge + ":0" + auth + base64_encode(silent->url()) +
                    "\n";
         },
         "refused: more than 4096"},
        {"families",
         [&](int i) {
             return std::to_string(i) + huge + ":g:0" + auth + base64_encode(silent->url()) + "\n";
         },
         "refused: more than 1024"},
        {"callback addresses",
         [&](int i) {
             return "pvl:c" + std::to_string(i) + ":0" + auth +
                    base64_encode(silent->url() + "/" + huge) + "\n";
         },
         "refused: more than 8192"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve(40, c.line, idle);
        EXPECT_EQ(occurrences(err, c.refusal), 40) << err.substr(0, 2000);
    }
}

// With every worker held by a silent callback, one line of 8 MiB waits and the next is refused
// at once: waiting requests are bounded by what they hold, not by their text alone.
TEST_F(RequestCost, AWaitingLongLineLeavesNoRoomForAnother) {
    const long idle = idle_peak_kib();
    auto silent = std::make_unique<SilentServer>();
    const std::string closing =
        ":" + base64_encode("alice:password") + ":" + base64_encode(cloud.url("/reply")) + "\n";
    std::mutex posts_lock;  // taken on the writer's thread, closed on the test's
    std::vector<int> posts;
    const int workers = hv::pool::thread_pool::worker_limit();
    // Each busy request is taken by the silent callback before the next line is written.
    serve(
        workers + 2,
        [&](int i) {
            if (i > 0 && i <= workers) {
                const std::lock_guard<std::mutex> hold(posts_lock);
                posts.push_back(silent->take_post());
            }
            if (i < workers) {
                return system_facts_request("busy" + std::to_string(i), "alice:password",
                                            silent->url()) +
                       "\n";
            }
            return long_line("w" + std::to_string(i - workers), closing);
        },
        idle,
        [&] {
            const std::lock_guard<std::mutex> hold(posts_lock);
            for (const int post : posts) close(post);
            silent.reset();
        });
    EXPECT_EQ(occurrences(err,
                          "Request w1 refused: the requests waiting for a worker hold too "
                          "much memory"),
              1)
        << err.substr(0, 2000);
    // The one that waited is answered: its document is too long to be read.
    EXPECT_NE(replies["w0"].find(R"(code="1")"), std::string::npos);
}

// 1 MiB documents of tiny elements inside one method, all at once: each would cost the XML
// reader some 40 MiB. They are refused before the reader sees them.
TEST_F(RequestCost, DocumentsOfTinyElementsAreRefusedBeforeTheyAreRead) {
    const long idle = idle_peak_kib();
    const std::string command =
        R"(<xs:command id="r" resource-id="FSRm" resource-type="FSRm"><m method="fs.rm">)";
    const std::string end = "</m></xs:command>" + tail;
    const std::string document =
        head + command +
        repeated("<a/>", (1024 * 1024 - head.size() - command.size() - end.size()) / 4) + end;
    serve(
        64, [&](int i) { return pvl_line("d" + std::to_string(i), document); }, idle);
    expect_failed_or_refused(64);
    EXPECT_GE(occurrences(err, " elements, texts and attributes refused: more than 98304"), 1)
        << err.substr(0, 2000);
}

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

// A removal of 1 MiB of names, as a program would write it: 300 of them are files of a share,
// and those are removed.
TEST_F(RequestCost, ARemovalOfAMebibyteOfNamesIsCarriedOut) {
    const long idle = idle_peak_kib();
    const std::string folder = router.volume(0) + "/music";
    std::string names;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "kept-" + std::to_string(i) + ".txt";
        write_file(folder + "/" + name, "x");
        names += "<p name=\"file-or-folder\">" + name + "</p>";
    }
    const std::string command =
        R"(<xs:command id="r" resource-id="FSRm" resource-type="FSRm"><m method="fs.rm">)"
        "<p name=\"from-folder\">" +
        folder + "</p>";
    const std::string end = "</m></xs:command>" + tail;
    for (int i = 0; head.size() + command.size() + names.size() + end.size() < 1000 * 1000; ++i) {
        names += "<p name=\"file-or-folder\">gone-" + std::to_string(i) + ".mp3</p>";
    }
    serve(
        1, [&](int) { return pvl_line("d0", head + command + names + end); }, idle);
    EXPECT_NE(replies["d0"].find(R"(method="sendpvl" code="0")"), std::string::npos)
        << replies["d0"].substr(0, 1000) << err.substr(0, 2000);
    for (int i = 0; i < 300; ++i) {
        EXPECT_FALSE(boost::filesystem::exists(folder + "/kept-" + std::to_string(i) + ".txt"));
    }
}

}  // namespace
