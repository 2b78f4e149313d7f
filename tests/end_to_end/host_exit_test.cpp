// A host of the shared library that ends while its requests are still at work: listing through
// the router's tools, copying files, posting replies to a cloud that answers, to one whose
// certificate fails and to one that never answers. It must end with its own status, every time.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/base64.h"
#include "host_process.h"
#include "remote_requests.h"
#include "tests/support/loopback_cloud.h"
#include "tests/support/scratch_router.h"
#include "tests/support/silent_server.h"

namespace {

std::string pvl_request(const std::string& guid, const std::string& commands,
                        const std::string& callback_url) {
    const std::string document = R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device">)"
                                 R"(<xs:transaction id="t1">)" +
                                 commands + "</xs:transaction></r>";
    return remote_request("pvl", guid, {"0", base64_encode(document)}, "alice:password",
                          callback_url);
}

class HostExit : public ScratchRouterTest {
  protected:
    HostExit() { std::ofstream(router.volume(0) + "/music/song.mp3") << std::string(1 << 20, 's'); }

    // Listings that run the router's tools, a copy, and replies to each server.
    std::string requests(const SilentServer& silent) const {
        const std::string shares =
            R"(<xs:get id="c1" resource-id="Shares" resource-type="Share_Collection"/>)";
        const std::string users =
            R"(<xs:get id="c1" resource-id="Users" resource-type="Cloud_User_Collection"/>)";
        const std::string copy =
            R"(<xs:command id="c1" resource-id="FSCp" resource-type="FSCp"><m method="fs.cp">)"
            R"(<p name="file-or-folder">song.mp3</p><p name="from-folder">)" +
            router.volume(0) + R"(/music</p><p name="to-folder">)" + router.volume(1) +
            R"(/public</p></m></xs:command>)";
        std::string lines;
        for (const auto& url : {cloud.url("/reply"), tls_cloud.url("/reply"), silent.url()}) {
            for (const auto& commands : {shares, users, copy}) {
                lines += pvl_request("g1", commands, url) + "\n";
            }
        }
        return lines;
    }

    // Runs the host once: it ends once the first reply has reached the cloud.
    int run_once(const std::string& mode) {
        const SilentServer silent;
        HostProcess host(EXIT_HOST, {mode});
        const int before = cloud.request_count();
        host.write_input(requests(silent));
        for (int seen = before; cloud.request_count() == seen;) {
            if (!cloud.next_request()) break;
        }
        host.write_input("go\n");
        host.close_input();
        host.read_outputs();
        return host.wait_exit();
    }

    LoopbackCloud cloud;
    LoopbackCloud tls_cloud{router.root()};  // its certificate fails the check: the post fails
};

TEST_F(HostExit, EndsWithItsOwnStatusWhenMainReturnsWhileRequestsRun) {
    for (int run = 0; run < 50; ++run) {
        const int status = run_once("return");
        ASSERT_EQ(exit_code(status), 3) << "run " << run << ", wait status " << status;
    }
}

TEST_F(HostExit, EndsWithItsOwnStatusWhenAnotherThreadCallsExit) {
    for (int run = 0; run < 20; ++run) {
        const int status = run_once("exit-from-thread");
        ASSERT_EQ(exit_code(status), 3) << "run " << run << ", wait status " << status;
    }
}

// The cloud takes the post and keeps silent. The host's end cuts the post short, and the agent
// says that the reply was not sent.
TEST_F(HostExit, CutsAReplyPostThatWaitsOnASilentCloud) {
    router.set_nvram("qvagent_log_to_console", "yes");
    router.set_nvram("qvagent_log_level", "error");
    const SilentServer silent;
    HostProcess host(EXIT_HOST, {"return"});
    host.write_input(pvl_request("g1", "", silent.url()) + "\n");
    const int post = silent.take_post();
    ASSERT_GE(post, 0);
    host.write_input("go\n");
    host.close_input();
    host.read_outputs();
    close(post);
    EXPECT_EQ(exit_code(host.wait_exit()), 3);
    EXPECT_NE(host.err().find("Send error: "), std::string::npos) << host.err();
    EXPECT_NE(host.err().find("Cannot send response to server."), std::string::npos);
}

// The reply has gone and the workers are idle when the host unloads the plug-in that brought the
// library in, and ends.
TEST_F(HostExit, EndsWithItsOwnStatusAfterUnloadingTheLibraryWhileIdle) {
    HostProcess host(UNLOAD_HOST, {UNLOAD_PLUGIN});
    host.write_input(pvl_request("g1", "", cloud.url("/reply")) + "\n");
    host.close_input();
    host.read_outputs();
    EXPECT_EQ(exit_code(host.wait_exit()), 3) << host.err();
    EXPECT_EQ(cloud.request_count(), 1);
}

}  // namespace
