#include <gtest/gtest.h>
#include <qvagent/Transaction.h>

#include <string>

#include "tests/support/well_formed_xml.h"

namespace {

struct Envelope {
    const char* moniker;
    const char* method;
    ETransactionCode code;
    const char* body_type;
    const char* guid;
    const char* answer;  // null: no response parameter
    const char* expected;
};

const Envelope envelopes[] = {
    {"/root/devices", "sendpvl", CODE_OK, "pvl", "g-1", "<pvl/>",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
     "<request moniker=\"/root/devices\" method=\"sendpvl\" code=\"0\">\n"
     "    <body type=\"pvl\">\n"
     "        <guid>g-1</guid>\n"
     "        <value>&lt;pvl/&gt;</value>\n"
     "    </body>\n"
     "</request>\n"},
    {"/root/devices", "userstate", CODE_FAILED, "jobstate", "", nullptr,
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
     "<request moniker=\"/root/devices\" method=\"userstate\" code=\"1\">\n"
     "    <body type=\"jobstate\">\n"
     "        <guid></guid>\n"
     "    </body>\n"
     "</request>\n"},
    {"", "", CODE_UNDEFINED, "", "g", "",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
     "<request moniker=\"\" method=\"\" code=\"255\">\n"
     "    <body type=\"\">\n"
     "        <guid>g</guid>\n"
     "        <value></value>\n"
     "    </body>\n"
     "</request>\n"},
    {"a&b", "m\"'<>", CODE_OK, "t", "g&1", "<?xml version=\"1.0\"?>\n<a x=\"1\">R&amp;D</a>\n",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
     "<request moniker=\"a&amp;b\" method=\"m&quot;&apos;&lt;&gt;\" code=\"0\">\n"
     "    <body type=\"t\">\n"
     "        <guid>g&amp;1</guid>\n"
     "        <value>&lt;?xml version=\"1.0\"?&gt;\n&lt;a "
     "x=\"1\"&gt;R&amp;amp;D&lt;/a&gt;\n</value>\n"
     "    </body>\n"
     "</request>\n"},
    // What XML cannot carry becomes U+FFFD, so that the envelope stays readable.
    {"/root/devices", "sendpvl", CODE_OK, "pvl", "g\x01\x1b[0m", "caf\xe9\x02.txt",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
     "<request moniker=\"/root/devices\" method=\"sendpvl\" code=\"0\">\n"
     "    <body type=\"pvl\">\n"
     "        <guid>g\xEF\xBF\xBD\xEF\xBF\xBD[0m</guid>\n"
     "        <value>caf\xEF\xBF\xBD\xEF\xBF\xBD.txt</value>\n"
     "    </body>\n"
     "</request>\n"},
};

TEST(ReplyEnvelope, CarriesTheReplyWordsTheCodeTheGuidAndTheFirstAnswer) {
    for (const auto& e : envelopes) {
        Transaction t(std::string("F:") + e.guid + ":p", false);
        t.setMoniker(e.moniker);
        t.setMethod(e.method);
        t.setCode(e.code);
        t.setBodyType(e.body_type);
        if (e.answer != nullptr) {
            t.addResponseParam(e.answer);
            t.addResponseParam("never sent");
        }
        EXPECT_EQ(t.getResponse(), e.expected);
    }
}

// A reader turns a raw carriage return into a line feed, and tinyxml2 takes C strings: a guid
// that did not read back as sent, or that two guids share, cannot be matched to its request.
TEST(ReplyEnvelope, CarriesGuidAndAnswerSoThatAReaderGetsTheirBytesBack) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string text, read;
    } rows[] = {
        {"a\rb", "a\rb"},
        {"crlf\r\nx", "crlf\r\nx"},
        {"a\tb\nc", "a\tb\nc"},
        {std::string("a\0b", 3), "a" + fffd + "b"},
        {std::string("a\0c", 3), "a" + fffd + "c"},
    };
    for (const auto& row : rows) {
        Transaction t("F:" + row.text + ":p", false);
        t.addResponseParam(row.text);
        const std::string envelope = t.getResponse();
        ASSERT_TRUE(is_well_formed_xml(envelope));
        EXPECT_EQ(xml_element_text(envelope, "guid"), row.read);
        EXPECT_EQ(xml_element_text(envelope, "value"), row.read);
    }
}

TEST(ReplyEnvelope, IsRebuiltFromTheLatestFields) {
    Transaction t("F:G:p", false);
    t.setCode(CODE_OK);
    const std::string first = t.getResponse();
    t.setCode(CODE_FAILED);
    EXPECT_NE(t.getResponse(), first);
    EXPECT_NE(t.getResponse().find("code=\"1\""), std::string::npos);
}

}  // namespace
