// "fs upload" transfers against peers that never answer: each is let go at its limits, so that
// the workers they held serve later requests. The limits are shortened here, as a router's would
// be seconds where these are one or two.

#include <dirent.h>
#include <gtest/gtest.h>
#include <qvagent/Handler.h>
#include <qvagent/Transaction.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "CmdHandlers/fs_operations.h"
#include "CmdHandlers/transfer_tool_call.h"
#include "core/base64.h"
#include "tests/CmdHandlers/command_requests.h"
#include "tests/support/file_contents.h"
#include "tests/support/log_capture.h"
#include "tests/support/loopback_cloud.h"
#include "tests/support/scratch_router.h"
#include "tests/support/silent_server.h"

namespace {

using namespace std::chrono_literals;

const std::string alice = "alice:password";

// The processes whose parent is this one.
int own_children() {
    int count = 0;
    DIR* processes = opendir("/proc");
    while (dirent* entry = processes ? readdir(processes) : nullptr) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string pid, name, state;
        long parent = 0;
        if (stat >> pid >> name >> state >> parent && parent == getpid()) ++count;
    }
    if (processes) closedir(processes);
    return count;
}

// Waits up to `limit` for `done`, looking every 10 ms.
template <typename Condition>
bool eventually(Condition done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class TransferLimits : public ScratchRouterTest {
  protected:
    void SetUp() override {
        router.replace_tool("curl",
                            "unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY\n"
                            "PATH=${PATH#*:} exec curl \"$@\"");
        fs_operations::set_transfer_limits({1s, 1s, 1024, 1s});
        write_file(song, "12345");
    }
    void TearDown() override { fs_operations::set_transfer_limits({}); }

    std::string request_line(const std::string& guid, const std::string& params,
                             const std::string& callback) const {
        return "fs:" + guid + ":" + params + ":" + base64_encode(alice) + ":" +
               base64_encode(callback);
    }

    const std::string song = router.volume(0) + "/music/song.mp3";
    LoopbackCloud cloud;
    LogRecords records;
};

TEST_F(TransferLimits, SilentTargetsAreLetGoSoThatALaterRequestIsAnswered) {
    SilentServer silent;
    std::vector<std::shared_ptr<Transaction>> transfers;
    for (int i = 0; i < 40; ++i) {
        transfers.push_back(std::make_shared<Transaction>(
            request_line("t" + std::to_string(i),
                         "upload:" + song + ":" + base64_encode(silent.url()),
                         cloud.url("/unused")),
            false));
        ASSERT_TRUE(Handler().execute(transfers.back()));
    }
    // Queued behind the transfers on every worker there is.
    const std::string check = request_line("after", "validatefile:" + song, cloud.url("/reply"));
    ASSERT_TRUE(Handler().execute(std::make_shared<Transaction>(check, false)));
    const auto reply = cloud.next_request(60s);
    ASSERT_TRUE(reply) << "no answer while the transfers hold the workers";
    EXPECT_NE(reply->body.find("<guid>after</guid>"), std::string::npos) << reply->body;

    ASSERT_TRUE(eventually(
        [&] {
            for (const auto& transfer : transfers) {
                if (transfer.use_count() != 1) return false;
            }
            return true;
        },
        60s));
    EXPECT_EQ(own_children(), 0);
    // Counted in the text: the tool's progress meter shares the standard error with the records.
    const std::string text = records.text();
    const std::string failure = "The upload of " + song + " failed";
    int failed = 0;
    for (auto at = text.find(failure); at != std::string::npos; at = text.find(failure, at + 1)) {
        ++failed;
    }
    EXPECT_EQ(failed, 40);
}

// A tool that keeps to no limit of its own is ended at the overall limit and reaped.
TEST_F(TransferLimits, ATransferToolThatOutlivesItsOverallLimitIsEnded) {
    router.replace_tool("curl", "exec sleep 1000");
    const auto transaction =
        remote_request("fs", "g", {"upload", song, b64(cloud.url("/up"))}, alice);
    run_command("fs", *transaction);
    EXPECT_EQ(transaction->getCode(), CODE_NOREPLY);
    EXPECT_TRUE(records.contains("was ended at its time limit of 2000 ms")) << records.text();
    EXPECT_TRUE(records.contains("The upload of " + song + " failed: status 9"));
    EXPECT_EQ(own_children(), 0);
    EXPECT_EQ(cloud.request_count(), 0);
}

}  // namespace
