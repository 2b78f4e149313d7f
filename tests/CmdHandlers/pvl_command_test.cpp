// The "pvl" command on the paths that end before or around the document's processing, run
// through the local dispatcher and read back from the transaction.

#include <gtest/gtest.h>
#include <qvagent/Handler.h>
#include <qvagent/Transaction.h>

#include <memory>

#include "core/base64.h"
#include "tests/support/log_capture.h"

namespace {

const std::string document = R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device">)"
                             R"(<xs:transaction id="t1"/></r>)";
const std::string answer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xs:pvl xmlns:xs=\"urn:pvl\" src=\"device\" dst=\"cloud\">\n"
    "    <xs:transaction ref-id=\"t1\" type=\"0\"/>\n"
    "</xs:pvl>\n";
const std::string empty_answer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xs:pvl xmlns:xs=\"\" src=\"\" dst=\"\"/>\n";

// Made when the test runs, so that a remote request string is parsed there and not while the
// cases are registered.
struct Request {
    bool is_local;
    std::vector<std::string> params;

    std::shared_ptr<Transaction> make() const {
        if (!is_local) {
            std::string text = "pvl:guid-1";
            for (const auto& param : params) text += ":" + param;
            return std::make_shared<Transaction>(text, false);
        }
        auto transaction = std::make_shared<Transaction>("", true);
        for (const auto& param : params) transaction->addRequestParam(param);
        return transaction;
    }
};

Request local(std::vector<std::string> params) { return {true, std::move(params)}; }
Request remote(std::vector<std::string> params) { return {false, std::move(params)}; }

struct CommandCase {
    const char* name;
    Request request;
    ETransactionCode code;
    std::vector<std::string> responses;
    std::string record;  // the path's own record; "pvlcmd:execute end" follows it where the
                         // document was processed
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::string> responses(const Transaction& transaction) {
    std::vector<std::string> all;
    for (std::string one; transaction.getResponseParam(static_cast<int>(all.size()), one);) {
        all.push_back(one);
    }
    return all;
}

class PvlCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(PvlCommand, AnswersThroughTheTransactionWithTheReplyWordsSet) {
    const auto shared = GetParam().request.make();
    Transaction& transaction = *shared;
    const LogRecords records;
    LocalHandler("pvl").execute(shared);
    EXPECT_EQ(records.count_exact(GetParam().record), 1) << records.text();
    const bool processed =
        GetParam().code == CODE_OK || GetParam().record.rfind("pvlcmd: catch", 0) == 0;
    EXPECT_EQ(records.count_exact("pvlcmd:execute end"), processed ? 1 : 0);
    EXPECT_EQ(transaction.getCode(), GetParam().code);
    EXPECT_EQ(responses(transaction), GetParam().responses);
    EXPECT_EQ(transaction.getMoniker(), "/root/devices");
    EXPECT_EQ(transaction.getMethod(), "sendpvl");
    EXPECT_NE(transaction.getResponse().find("<body type=\"pvl\">"), std::string::npos)
        << transaction.getResponse();
}

const char* const auth = "b3duZXI6c2VjcmV0";             // "owner:secret"
const char* const url = "aHR0cDovLzEyNy4wLjAuMTo5Lw==";  // "http://127.0.0.1:9/"

INSTANTIATE_TEST_SUITE_P(
    Paths, PvlCommand,
    testing::Values(CommandCase{"LocalDocumentIsAnsweredAsItStands",
                                local({"0", document}),
                                CODE_OK,
                                {answer},
                                "rp.buildXMLResponse()"},
                    CommandCase{"LocalDocumentInBase64IsNoXml",
                                local({"0", base64_encode(document)}),
                                CODE_OK,
                                {empty_answer},
                                "Cannot parse PVL!"},
                    CommandCase{"LocalWithoutDocument",
                                local({"0"}),
                                CODE_FAILED,
                                {"failed extracting PVL param from request"},
                                "pvlcmd:failed extracting PVL param from request."},
                    CommandCase{"LocalEmptyDocumentIsLeftUnanswered",
                                local({"0", ""}),
                                CODE_UNDEFINED,
                                {},
                                "Error! pvl is empty"},
                    CommandCase{
                        "LocalDocumentThatLacksARequiredAttribute",
                        local({"0", R"(<r xmlns:xs="x" dst="d"/>)"}),
                        CODE_FAILED,
                        {"failed routing PVL to dbbroker"},
                        "pvlcmd: catch exception: attribute \"src\" missing in element \"r\""},
                    CommandCase{"RemoteWithoutDocumentNeverTakesTheAuthInfoForIt",
                                remote({"0", auth, url}),
                                CODE_FAILED,
                                {"failed extracting PVL param from request"},
                                "pvlcmd:failed extracting PVL param from request."},
                    CommandCase{"RemoteWithoutAuthInfo",
                                remote({"0", base64_encode(document), "", url}),
                                CODE_FAILED,
                                {"Cannot authentificate user! No auth credentials."},
                                "Cannot authentificate user! No auth credentials"},
                    CommandCase{"RemoteAuthInfoWithoutColon",
                                remote({"0", base64_encode(document), base64_encode("owner"), url}),
                                CODE_FAILED,
                                {"Cannot authentificate user! Auth information in wrong format."},
                                "Cannot authentificate user! Auth information in wrong format."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
