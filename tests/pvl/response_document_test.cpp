// The response document around the replies: the frame, the three paths a command takes, and
// what can never be printed as XML. The resource words used here name no reply builder, so the
// documents hold only what the response side itself writes.

#include <gtest/gtest.h>

#include "parsed_request_text.h"
#include "pvl/XMLRequestProcessor.h"
#include "tests/support/well_formed_xml.h"

namespace {

std::string respond(const std::string& request) {
    XMLRequestProcessor processor(request);
    processor.buildXMLResponse();
    return processor.getXMLReponse();
}

const char* const declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

TEST(ResponseDocument, AnswersTextThatIsNoXmlWithAnEmptyRoot) {
    EXPECT_EQ(respond("no xml"),
              std::string(declaration) + "<xs:pvl xmlns:xs=\"\" src=\"\" dst=\"\"/>\n");
}

TEST(ResponseDocument, AnswersEveryTransactionAndCommandInOrderWithSourceAndTargetSwapped) {
    const std::string request = R"(<r xmlns:xs="urn:pvl" src="cloud" dst="device">
  <xs:transaction id="t1">
    <xs:get id="c1" resource-id="Nothing" resource-type="Here"/>
    <xs:command id="c2" resource-id="Nothing" resource-type="There"/>
  </xs:transaction>
  <xs:transaction id="t&amp;2"/>
</r>)";
    EXPECT_EQ(respond(request), std::string(declaration) +
                                    R"(<xs:pvl xmlns:xs="urn:pvl" src="device" dst="cloud">
    <xs:transaction ref-id="t1" type="0">
        <xs:response ref-id="c1" status="success">
            <xs:result>
                <xs:get-s resource-id="Nothing" resource-type="Here">
                    <Nothing/>
                </xs:get-s>
            </xs:result>
        </xs:response>
        <xs:response ref-id="c2" status="success">
            <xs:result>
                <xs:command-s resource-id="Nothing" resource-type="There">
                    <Nothing/>
                </xs:command-s>
            </xs:result>
        </xs:response>
    </xs:transaction>
    <xs:transaction ref-id="t&amp;2" type="0"/>
</xs:pvl>
)");
}

// A resource-id is the name of an element: one that is no XML name would let the request write
// markup of its own into the answer, and an empty one cannot be printed.
TEST(ResponseDocument, WritesNoElementForAResourceIdThatIsNoXmlName) {
    const std::string request = pvl_test::one_transaction(
        R"(<xs:get id="c1" resource-id="a&quot;/&gt;&lt;evil/&gt;&lt;b x=&quot;" resource-type="T"/>)"
        R"(<xs:get id="c2" resource-id="9a" resource-type="T"/>)"
        R"(<xs:get id="c3" resource-type="nothing_here"/>)"
        R"(<xs:get id="c4" resource-id="_x.y-1" resource-type="T"/>)");
    EXPECT_EQ(respond(request), std::string(declaration) +
                                    R"(<xs:pvl xmlns:xs="urn:pvl" src="device" dst="cloud">
    <xs:transaction ref-id="t1" type="0">
        <xs:response ref-id="c1" status="success">
            <xs:result>
                <xs:get-s resource-id="a&quot;/&gt;&lt;evil/&gt;&lt;b x=&quot;" resource-type="T"/>
            </xs:result>
        </xs:response>
        <xs:response ref-id="c2" status="success">
            <xs:result>
                <xs:get-s resource-id="9a" resource-type="T"/>
            </xs:result>
        </xs:response>
        <xs:response ref-id="c3" status="success">
            <xs:result>
                <xs:get-s resource-id="" resource-type="nothing_here"/>
            </xs:result>
        </xs:response>
        <xs:response ref-id="c4" status="success">
            <xs:result>
                <xs:get-s resource-id="_x.y-1" resource-type="T">
                    <_x.y-1/>
                </xs:get-s>
            </xs:result>
        </xs:response>
    </xs:transaction>
</xs:pvl>
)");
}

// A colon would make the element's name a prefix that nothing binds, and a namespace-aware reader
// would refuse the whole answer, the other commands' results too.
TEST(ResponseDocument, WritesNoElementForAResourceIdWithAColon) {
    for (const char* id : {"zz:top", ":x", "a:b:c", "xmlns:a"}) {
        const std::string answer = respond(pvl_test::one_transaction(
            "<xs:get id=\"c1\" resource-id=\"" + std::string(id) + "\" resource-type=\"T\"/>" +
            R"(<xs:get id="c2" resource-id="Nothing" resource-type="Here"/>)"));
        EXPECT_TRUE(is_well_formed_xml(answer));
        EXPECT_NE(
            answer.find("<xs:get-s resource-id=\"" + std::string(id) + "\" resource-type=\"T\"/>"),
            std::string::npos)
            << answer;
        EXPECT_NE(answer.find("<Nothing/>"), std::string::npos) << answer;
    }
}

// Beyond ASCII a name may hold only some characters: a resource-id with another one (U+00D7) or
// with a byte that is no UTF-8 would make the whole answer unreadable as an element's name.
TEST(ResponseDocument, WritesNoElementForAResourceIdBeyondAsciiThatIsNoXmlName) {
    const std::string request = pvl_test::one_transaction(
        "<xs:get id=\"c1\" resource-id=\"a\xC3\x97\" resource-type=\"T\"/>"  // U+00D7
        "<xs:get id=\"c2\" resource-id=\"b\xFF\" resource-type=\"T\"/>"      // not UTF-8
        "<xs:get id=\"c3\" resource-id=\"d\xC2\xB7\xCC\x81\" resource-type=\"T\"/>");
    const std::string answer = respond(request);
    EXPECT_TRUE(is_well_formed_xml(answer));
    EXPECT_EQ(answer.substr(answer.find("<xs:response ref-id=\"c1\"")),
              "<xs:response ref-id=\"c1\" status=\"success\">\n"
              "            <xs:result>\n"
              "                <xs:get-s resource-id=\"a\xC3\x97\" resource-type=\"T\"/>\n"
              "            </xs:result>\n"
              "        </xs:response>\n"
              "        <xs:response ref-id=\"c2\" status=\"success\">\n"
              "            <xs:result>\n"
              "                <xs:get-s resource-id=\"b\xEF\xBF\xBD\" resource-type=\"T\"/>\n"
              "            </xs:result>\n"
              "        </xs:response>\n"
              "        <xs:response ref-id=\"c3\" status=\"success\">\n"
              "            <xs:result>\n"
              "                <xs:get-s resource-id=\"d\xC2\xB7\xCC\x81\" resource-type=\"T\">\n"
              "                    <d\xC2\xB7\xCC\x81/>\n"
              "                </xs:get-s>\n"
              "            </xs:result>\n"
              "        </xs:response>\n"
              "    </xs:transaction>\n"
              "</xs:pvl>\n");
}

// The reply builders of these commands fill what they are given; only where they are given it
// is the response side's, so these checks read the structure and not the builders' content.
tinyxml2::XMLElement* first_response(tinyxml2::XMLDocument& document, const std::string& word) {
    const std::string text = respond(pvl_test::one_transaction(
        R"(<xs:command id="c1" resource-id=")" + word + R"(" resource-type=")" + word + R"("/>)"));
    EXPECT_EQ(document.Parse(text.c_str()), tinyxml2::XML_SUCCESS) << text;
    auto* response = document.RootElement()->FirstChildElement()->FirstChildElement();
    EXPECT_STREQ(response->Name(), "xs:response");
    EXPECT_STREQ(response->Attribute("ref-id"), "c1");
    return response;
}

TEST(ResponseDocument, AnswersRenameRemoveCopyAndMoveInTheResponseElement) {
    for (const std::string word : {"FSRename", "FSRm", "FSCp", "FSMv"}) {
        tinyxml2::XMLDocument document;
        auto* response = first_response(document, word);
        EXPECT_EQ(response->FirstChildElement("xs:result"), nullptr) << word;
    }
}

TEST(ResponseDocument, AnswersAPreviewInTheResultSetElement) {
    tinyxml2::XMLDocument document;
    auto* response = first_response(document, "FSFilePreview");
    auto* set = response->FirstChildElement("xs:result")->FirstChildElement("xs:command-s");
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set->Attribute("resource-id"), "FSFilePreview");
    EXPECT_EQ(set->FirstChildElement("FSFilePreview"), nullptr);
}

}  // namespace
