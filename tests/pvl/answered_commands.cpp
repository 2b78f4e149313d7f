/*
 * Wraps command text in a transaction, has the request processor answer it, and reads the reply
 * back with tinyxml2 to cut out the parts a test compares. The helpers for one command and for the
 * share listing both go through the one that answers a whole transaction. The checks are EXPECTs,
 * which mark the test failed but let it run on.
 */
#include "answered_commands.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "parsed_request_text.h"
#include "pvl/XMLRequestProcessor.h"

namespace pvl_test {

std::vector<std::string> answer_all(const std::string& commands) {
    XMLRequestProcessor processor(one_transaction(commands));
    processor.buildXMLResponse();
    const std::string text = processor.getXMLReponse();

    tinyxml2::XMLDocument response(true, tinyxml2::PRESERVE_WHITESPACE);
    EXPECT_EQ(response.Parse(text.c_str()), tinyxml2::XML_SUCCESS) << text;
    std::vector<std::string> printed;
    // A reply that does not parse may have no root, so it ends here as an empty list.
    const auto* transaction = response.RootElement()
                                  ? response.RootElement()->FirstChildElement("xs:transaction")
                                  : nullptr;
    for (auto* element = transaction ? transaction->FirstChildElement("xs:response") : nullptr;
         element; element = element->NextSiblingElement("xs:response")) {
        // A printer gathers all that it is given, so each element gets a new one.
        tinyxml2::XMLPrinter printer;
        element->Accept(&printer);
        printed.emplace_back(printer.CStr());
    }
    return printed;
}

std::string answer(const std::string& command) {
    const std::vector<std::string> responses = answer_all(command);
    EXPECT_EQ(responses.size(), 1u);
    return responses.empty() ? "" : responses.front();
}

std::string got(const std::string& resource_id, const std::string& resource_type,
                const std::string& content) {
    // The element around `content` is indented by 8 spaces, so the lines of `content` start with
    // 12, and the last must end in a newline because the closing tag's indent follows at once.
    return "<xs:response ref-id=\"c1\" status=\"success\">\n"
           "    <xs:result>\n"
           "        <xs:get-s resource-id=\"" +
           resource_id + "\" resource-type=\"" + resource_type + "\">\n" + content +
           "        </xs:get-s>\n"
           "    </xs:result>\n"
           "</xs:response>\n";
}

std::vector<std::string> listed_shares(bool compact) {
    const std::string response =
        answer(R"(<xs:get id="c1" resource-id="Shares" resource-type="Share_Collection"/>)");
    // The printed response is parsed as a document of its own, so its root is "xs:response" and
    // the walk starts one level below.
    tinyxml2::XMLDocument document;
    document.Parse(response.c_str());
    const auto* collection = document.RootElement()
                                 ->FirstChildElement("xs:result")
                                 ->FirstChildElement("xs:get-s")
                                 ->FirstChildElement("Share_Collection");
    EXPECT_NE(collection, nullptr) << response;
    std::vector<std::string> shares;
    for (auto* share = collection ? collection->FirstChildElement() : nullptr; share;
         share = share->NextSiblingElement()) {
        tinyxml2::XMLPrinter printer(nullptr, compact);
        share->Accept(&printer);
        shares.emplace_back(printer.CStr());
    }
    return shares;
}

}  // namespace pvl_test
