#include <gtest/gtest.h>
#include <qvagent/Handler.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "CmdHandlers/fs_downloader.h"
#include "core/base64.h"
#include "core/nvram_helpers.h"
#include "tests/core/test_commands.h"
#include "tests/support/log_capture.h"
#include "tests/support/loopback_cloud.h"
#include "tests/support/scratch_folder.h"

namespace {

const char* const finished_sys = "<Handler:execute> Handler 'sys'' finished ";
const char* const no_reply = "Handler::childProcess() = CODE_NOREPLY";
const char* const start_sending = "[Handler::threaded_execute] response in start sending";
const char* const was_sent = "[Handler::threaded_execute] response was sent";

class RemoteDispatch : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(nvram_set_value("quorvane_hostname", "device-7"), 0);
        ASSERT_EQ(nvram_set_value("quorvane_password", "s3cret"), 0);
    }

    // Hands a transaction of `family` running `scenario` to a Handler and lets go of it; true
    // once the task has released it, so every record of the task has been written.
    bool run(const std::string& family, const std::string& scenario) {
        const int released = test_commands::destroyed_writers() + 1;
        {
            auto t = std::make_shared<Transaction>(family + ":guid-3:" + scenario + ":" +
                                                       base64_encode("alice:pw") + ":" +
                                                       base64_encode(cloud.url("/r")),
                                                   false);
            t->set_downloader(new fs_downloader("multipart/form-data; boundary=b", 16));
            EXPECT_TRUE(Handler().execute(t));
        }
        return test_commands::wait_for_destroyed_writers(released);
    }

    ScratchRoot root;
    LoopbackCloud cloud;
};

TEST_F(RemoteDispatch, PostsTheReplyOfTheCommandOfTheFamily) {
    const LogRecords records;
    ASSERT_TRUE(run("sys", "rename"));
    const auto reply = cloud.next_request();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<request moniker=\"/root/devices\" method=\"userstate\" code=\"0\">\n"
              "    <body type=\"test\">\n"
              "        <guid>guid-3</guid>\n"
              "    </body>\n"
              "</request>\n");
    EXPECT_EQ(test_commands::last_family(), "sys");
    // The family logged is the one submitted, though the command renamed the method.
    EXPECT_EQ(records.count_exact(finished_sys), 1);
    EXPECT_EQ(records.count_exact(start_sending), 1);
    EXPECT_EQ(records.count_exact(was_sent), 1);
    EXPECT_EQ(test_commands::live_commands(), 0);
}

TEST_F(RemoteDispatch, SendsTheFirstAnswerAndTheStoredCode) {
    struct Case {
        std::string scenario;
        std::string code;
        std::string value;  // "" stands for no value element
    };
    const Case cases[] = {
        {"answer", "1", "        <value>X</value>\n"},
        {"two-answers", "0", "        <value>first</value>\n"},
        {"silent", "255", ""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(run("pvl", c.scenario));
        const auto reply = cloud.next_request();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->body,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<request moniker=\"/root/devices\" method=\"pvl\" code=\"" +
                      c.code +
                      "\">\n    <body type=\"test\">\n"
                      "        <guid>guid-3</guid>\n" +
                      c.value + "    </body>\n</request>\n")
            << c.scenario;
    }
}

TEST_F(RemoteDispatch, SendsNothingForACommandThatAsksForNoReply) {
    const LogRecords records;
    ASSERT_TRUE(run("fs", "noreply"));
    EXPECT_EQ(records.count_exact("<Handler:execute> Handler 'fs'' finished "), 1);
    EXPECT_EQ(records.count_exact(no_reply), 1);
    EXPECT_FALSE(records.contains(start_sending));
    EXPECT_EQ(cloud.request_count(), 0);
    EXPECT_EQ(test_commands::live_commands(), 0);
}

TEST_F(RemoteDispatch, SendsNothingWhenTheCommandThrows) {
    const LogRecords records;
    ASSERT_TRUE(run("sys", "throw"));
    EXPECT_FALSE(records.contains("finished"));
    EXPECT_FALSE(records.contains(start_sending));
    EXPECT_EQ(test_commands::live_commands(), 0);
    // The pool goes on with the next request.
    ASSERT_TRUE(run("sys", "ok"));
    EXPECT_TRUE(cloud.next_request());
    EXPECT_EQ(cloud.request_count(), 1);
}

TEST_F(RemoteDispatch, StillRepliesForAnEmptyFamily) {
    const LogRecords records;
    ASSERT_TRUE(run("", "ok"));
    EXPECT_EQ(records.count_exact("<Handler:execute> Handler ''' finished "), 1);
    EXPECT_TRUE(cloud.next_request());
}

TEST_F(RemoteDispatch, ReturnsBeforeTheCommandHasRun) {
    const int released = test_commands::destroyed_writers() + 1;
    auto t = std::make_shared<Transaction>(
        "pvl:g:wait:" + base64_encode("a:b") + ":" + base64_encode(cloud.url()), false);
    t->set_downloader(new fs_downloader("multipart/form-data; boundary=b", 16));
    EXPECT_TRUE(Handler().execute(t));
    EXPECT_EQ(t->getCode(), CODE_UNDEFINED);  // the command is still waiting
    t.reset();
    test_commands::release_waiting_command();
    EXPECT_TRUE(test_commands::wait_for_destroyed_writers(released));
}

TEST(Dispatch, RefusesAnEmptyTransaction) {
    const LogRecords records;
    EXPECT_FALSE(Handler().execute(nullptr));
    Handler::threaded_execute(nullptr, "pvl");
    EXPECT_EQ(records.count_exact("<Handler:execute> invalid parameter: Transaction"), 1);
    EXPECT_TRUE(records.contains(
        "error: Error: <Handler:childProcess> fatal error: transaction object is not defined\n"));
    EXPECT_EQ(test_commands::live_commands(), 0);
}

}  // namespace
