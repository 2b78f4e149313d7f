#include <gtest/gtest.h>
#include <qvagent/Transaction.h>

#include <string>
#include <string_view>
#include <vector>

#include "CmdHandlers/fs_downloader.h"
#include "tests/core/test_commands.h"
#include "tests/support/log_capture.h"

namespace {

// "YWxpY2U6cHc=" is base64 of "alice:pw", "aHR0cDovL2Nsb3VkL3I=" of "http://cloud/r".
const std::string A = "YWxpY2U6cHc=";
const std::string U = "aHR0cDovL2Nsb3VkL3I=";

struct Parse {
    std::string request;
    std::string method;
    std::string guid;
    std::vector<std::string> params;
    std::string auth_info;
    std::string callback_url;
    bool wrong;
};

std::vector<std::string> params_of(const Transaction& t) {
    std::vector<std::string> params;
    for (std::string p; t.getRequestParam(static_cast<int>(params.size()), p);) params.push_back(p);
    return params;
}

TEST(RequestString, SplitsAtEveryColonAndDecodesTheLastTwoParameters) {
    const Parse cases[] = {
        {"F", "", "", {}, "", "", true},
        {"F:G", "F", "", {}, "", "", true},
        {"F:G:", "F", "G", {""}, "", "", true},
        {"F:G:" + A + ":" + U, "F", "G", {A, U}, "", "", true},
        {"F:G:P0:" + A + ":" + U, "F", "G", {"P0", A, U}, "alice:pw", "http://cloud/r", false},
        {"F:G:P0:P1:" + A + ":" + U,
         "F",
         "G",
         {"P0", "P1", A, U},
         "alice:pw",
         "http://cloud/r",
         false},
        {"F:G:P0:" + A + ":", "F", "G", {"P0", A, ""}, "alice:pw", "", false},
        {"F::P0:" + A + ":" + U, "F", "", {"P0", A, U}, "alice:pw", "http://cloud/r", false},
        {":G:P0:" + A + ":" + U, "", "G", {"P0", A, U}, "alice:pw", "http://cloud/r", false},
        {"F:G:::", "F", "G", {"", "", ""}, "", "", false},
    };
    for (const auto& c : cases) {
        const LogRecords records;
        const Transaction t(c.request, false);
        EXPECT_EQ(t.getMethod(), c.method) << c.request;
        EXPECT_EQ(t.getGuid(), c.guid) << c.request;
        EXPECT_EQ(params_of(t), c.params) << c.request;
        EXPECT_EQ(t.getAuthInfo(), c.auth_info) << c.request;
        EXPECT_EQ(t.getCallbackUrl(), c.callback_url) << c.request;
        EXPECT_EQ(records.count_exact("wrong request"), c.wrong ? 1 : 0) << c.request;
        EXPECT_EQ(t.getCode(), CODE_UNDEFINED);
        EXPECT_EQ(t.getRequest(), c.request);
    }
}

TEST(RequestString, RefusesWholeARequestTooLongOrWithTooManyParameters) {
    const std::size_t longest = Transaction::max_request_length;
    const std::size_t most = Transaction::max_request_params;
    const std::string head = "F:G:P0:" + A + ":" + U + ":";
    const std::string closing = ":" + A + ":" + U;  // a long callback address is refused itself
    const struct {
        const char* name;
        std::string request;
        std::string refusal;  // "" when it is parsed
    } cases[] = {
        {"longest", head + std::string(longest - head.size() - closing.size(), 'x') + closing, ""},
        {"one byte longer",
         head + std::string(longest + 1 - head.size() - closing.size(), 'x') + closing,
         "Request of 8388609 bytes refused: more than 8388608"},
        {"most parameters", "F:G" + std::string(most, ':'), ""},
        {"one parameter more", "F:G" + std::string(most + 1, ':'),
         "Request of 65 parameters refused: more than 64"},
        {"colons alone", std::string(1024 * 1024, ':'),
         "Request of 1048575 parameters refused: more than 64"},
        {"longest family", std::string(1024, 'F') + ":G:P0:" + A + ":" + U, ""},
        {"family one byte longer", std::string(1025, 'F') + ":G:P0:" + A + ":" + U,
         "Request with a family of 1025 bytes refused: more than 1024"},
        {"longest guid", "F:" + std::string(4096, 'g') + ":P0:" + A + ":" + U, ""},
        {"guid one byte longer", "F:" + std::string(4097, 'g') + ":P0:" + A + ":" + U,
         "Request with a guid of 4097 bytes refused: more than 4096"},
        // 10,924 characters of base64 give 8,193 bytes.
        {"callback address one byte longer", "F:G:P0:" + A + ":" + std::string(10924, 'u'),
         "Request with a callback address of 8193 bytes refused: more than 8192"},
    };
    for (const auto& c : cases) {
        const LogRecords records;
        const Transaction t(c.request, false);
        if (c.refusal.empty()) {
            EXPECT_EQ(t.getMethod(), c.request.substr(0, c.request.find(':'))) << c.name;
            EXPECT_FALSE(records.contains("refused")) << c.name;
            continue;
        }
        EXPECT_EQ(records.messages(), std::vector<std::string>{c.refusal}) << c.name;
        EXPECT_EQ(t.getMethod(), "") << c.name;
        EXPECT_EQ(t.getGuid(), "") << c.name;
        EXPECT_TRUE(params_of(t).empty()) << c.name;
        EXPECT_EQ(t.getCallbackUrl(), "") << c.name;
        EXPECT_EQ(t.getRequest(), c.request) << c.name;
    }
}

TEST(Transaction, GivesNoParameterOutsideItsList) {
    const Transaction t("F:G:P0:" + A + ":" + U, false);
    std::string out = "kept";
    for (const int index : {-1, 3, 1000}) {
        EXPECT_FALSE(t.getRequestParam(index, out));
        EXPECT_FALSE(t.getResponseParam(index, out));
    }
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(t.getRequestParam(2, out));
    EXPECT_EQ(out, U);
    EXPECT_EQ(t.getBody(), U);
}

TEST(Transaction, LeavesALocalRequestUnparsed) {
    const LogRecords records;
    Transaction t("F:G:P0:" + A + ":" + U, true);
    std::string out;
    EXPECT_EQ(t.getMethod(), "");
    EXPECT_EQ(t.getGuid(), "");
    EXPECT_EQ(t.getAuthInfo(), "");
    EXPECT_FALSE(t.getRequestParam(0, out));
    EXPECT_EQ(t.getBody(), "");
    EXPECT_TRUE(t.isLocalTransaction());
    EXPECT_FALSE(records.contains("wrong request"));

    EXPECT_EQ(t.addRequestParam("first"), 0);
    EXPECT_EQ(t.addRequestParam("second"), 1);
    EXPECT_EQ(t.addResponseParam("answer"), 0);
    EXPECT_EQ(t.getBody(), "second");
    EXPECT_TRUE(t.getResponseParam(0, out));
    EXPECT_EQ(out, "answer");
}

// The parameters of a remote request are parts of its one copy of the line; once the command has
// run, that copy goes, and what the reply envelope needs stays.
TEST(Transaction, LetsGoOfItsRequestAndKeepsWhatTheReplyNeeds) {
    Transaction t("F:G:P0:" + A + ":" + U, false);
    EXPECT_EQ(t.addRequestParam("added"), 3);
    std::string_view view;
    EXPECT_TRUE(t.getRequestParam(0, view));
    EXPECT_EQ(view, "P0");
    EXPECT_TRUE(t.getRequestParam(3, view));
    EXPECT_EQ(view, "added");
    t.addResponseParam("answer");

    t.releaseRequest();
    EXPECT_EQ(t.getRequest(), "");
    EXPECT_FALSE(t.getRequestParam(0, view));
    EXPECT_EQ(t.getBody(), "");
    EXPECT_EQ(t.getGuid(), "G");
    EXPECT_EQ(t.getAuthInfo(), "");
    EXPECT_EQ(t.getCallbackUrl(), "http://cloud/r");
    EXPECT_NE(t.getResponse().find("<value>answer</value>"), std::string::npos) << t.getResponse();
}

TEST(Transaction, OwnsOneUploadWriterAtATime) {
    const int before = test_commands::destroyed_writers();
    auto* first = new fs_downloader("multipart/form-data; boundary=b", 64);
    auto* second = new fs_downloader("multipart/form-data; boundary=b", 64);
    {
        Transaction t("", true);
        t.set_downloader(first);
        t.set_downloader(first);
        EXPECT_EQ(test_commands::destroyed_writers(), before);
        t.set_downloader(second);
        ASSERT_EQ(test_commands::destroyed_writers(), before + 1);
        EXPECT_EQ(test_commands::destroyed_writer(before), first);
        EXPECT_EQ(t.get_downloader(), second);
    }
    ASSERT_EQ(test_commands::destroyed_writers(), before + 2);
    EXPECT_EQ(test_commands::destroyed_writer(before + 1), second);
}

}  // namespace
