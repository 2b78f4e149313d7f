// The reply dispatch: what it does for keys that no builder serves, and the value element every
// builder writes with.

#include <gtest/gtest.h>

#include "pvl/reply_creator.h"

namespace {

// The printer's default layout indents by four blanks and ends lines with a line feed, which the
// expected strings spell out.
std::string print(const tinyxml2::XMLDocument& document) {
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    return printer.CStr();
}

TEST(ReplyDispatch, LeavesTheElementAsPreparedForAKeyNoBuilderServes) {
    tinyxml2::XMLDocument document;
    auto* element = document.NewElement("systeminfo");
    document.InsertEndChild(element);
    const XMLRequestProcessor::Command_list none;
    // The two calls cover both a missing command list and an empty one. Neither may add a child or
    // an attribute to the element.
    EXPECT_FALSE(XMLReplyCreator::GetData("systeminfo", "SystemInfo", document, element, nullptr));
    EXPECT_FALSE(XMLReplyCreator::GetData("Nothing", "Here", document, element, &none));
    EXPECT_EQ(print(document), "<systeminfo/>\n");
}

TEST(ReplyDispatch, AddsAValueElementWithItsTextEscapedAndNoTextWhenEmpty) {
    tinyxml2::XMLDocument document;
    auto* parent = document.NewElement("P");
    document.InsertEndChild(parent);
    EXPECT_TRUE(XMLReplyCreator::XMlAddNodeValue(document, parent, "A", "x < y & z"));
    EXPECT_TRUE(XMLReplyCreator::XMlAddNodeValue(document, parent, "B", ""));
    EXPECT_EQ(print(document), "<P>\n    <A>x &lt; y &amp; z</A>\n    <B/>\n</P>\n");
    // The value is stored unescaped as a text node; escaping happens only in printing, so
    // `GetText` gives back the original characters.
    ASSERT_NE(parent->FirstChildElement("A")->FirstChild()->ToText(), nullptr);
    EXPECT_STREQ(parent->FirstChildElement("A")->GetText(), "x < y & z");
    // An empty value adds no text node at all, which is why B prints as a self-closed element.
    EXPECT_EQ(parent->FirstChildElement("B")->FirstChild(), nullptr);
}

}  // namespace
