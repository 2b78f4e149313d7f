// One copy request that names the same entry hundreds of times, sent as the cloud sends it: every
// copy lands under a free name of its own, and the search for it goes on where the last one
// stopped, so that the looks grow with the copies, not with their square.

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <string>

#include "core/base64.h"
#include "host_process.h"
#include "remote_requests.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_cloud.h"
#include "tests/support/scratch_router.h"

namespace {

namespace fs = boost::filesystem;

class RepeatedNames : public ScratchRouterTest {
  protected:
    RepeatedNames() {
        router.set_nvram("qvagent_log_to_console", "1");
        router.set_nvram("qvagent_log_level", "trace");
    }

    // Sends one fs.cp of `entry` named `times` over to `qvagentd serve`, and gives its reply
    // and the host's log.
    std::string copy_many_times(const std::string& entry, int times, std::string& log) {
        std::string names;
        for (int i = 0; i < times; ++i) names += "<p name=\"file-or-folder\">" + entry + "</p>";
        const std::string document =
            R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device"><xs:transaction id="t1">)"
            R"(<xs:command id="c1" resource-id="FSCp" resource-type="FSCp"><m method="fs.cp">)" +
            names + "<p name=\"from-folder\">" + music + "</p><p name=\"to-folder\">" + photos +
            "</p></m></xs:command></xs:transaction></r>";
        HostProcess host({"serve"});
        host.write_input(remote_request("pvl", "g1", {"0", base64_encode(document)},
                                        "alice:password", cloud.url("/reply")) +
                         "\n");
        host.close_input();
        host.read_outputs();
        log = host.err();
        EXPECT_EQ(exit_code(host.wait_exit()), 0) << log.substr(0, 2000);
        const auto reply = cloud.next_request();
        return reply ? reply->body : "";
    }

    static std::size_t count_of(const std::string& text, const std::string& part) {
        std::size_t found = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++found;
        return found;
    }

    LoopbackCloud cloud;
    const std::string music = router.volume(0) + "/music";
    const std::string photos = router.volume(0) + "/photos";
};

TEST_F(RepeatedNames, EveryCopyOfOneNameTakesTheNextFreeNameWithoutLookingAtAllBefore) {
    const int copies = 400;
    const std::string content = random_bytes(100);
    write_file(music + "/song.bin", content);
    fs::create_directory(music + "/album");
    write_file(music + "/album/track.bin", content);
    const struct {
        const char* entry;
        const char* looks;  // the trace record of each name looked at
        std::string last;   // what the last copy brings
    } rows[] = {
        {"song.bin", "Try to check file: ", "/song (" + std::to_string(copies - 1) + ").bin"},
        {"album", "Try to check path: ", "/album (" + std::to_string(copies - 1) + ")/track.bin"},
    };
    for (const auto& row : rows) {
        std::string log;
        const std::string reply = copy_many_times(row.entry, copies, log);
        EXPECT_NE(reply.find("status=\"success\""), std::string::npos) << reply.substr(0, 2000);
        EXPECT_EQ(read_file(photos + row.last), content) << row.entry;
        // Each copy looks at the name the one before it took, then at its own.
        EXPECT_LE(count_of(log, row.looks), 2u * copies) << row.entry;
    }
}

}  // namespace
