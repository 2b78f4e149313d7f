// Texts that a reader would normalise, printed into an attribute, character data and a CDATA
// section, and read back with a strict reader.

#include "core/xml_printer.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>

#include "tests/support/well_formed_xml.h"

namespace {

std::string printed_with(const std::string& text) {
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement* root = doc.NewElement("r");
    doc.InsertEndChild(root);
    root->SetAttribute("a", text.c_str());
    root->InsertNewChildElement("t")->InsertNewText(text.c_str());
    root->InsertNewChildElement("c")->InsertNewText(text.c_str())->SetCData(true);
    ReplyPrinter printer;
    doc.Print(&printer);
    return printer.printed();
}

TEST(ReplyPrinter, PrintsTextsThatReadBackByteForByte) {
    for (const std::string text :
         {"tab\tx", "lf\nx", "cr\rx", "crlf\r\nx", "\r\r\n\n\t\t", "mark&<>\"'up", "plain"}) {
        const std::string printed = printed_with(text);
        ASSERT_TRUE(is_well_formed_xml(printed));
        EXPECT_EQ(xml_attribute_values(printed, "r", "a"), std::vector<std::string>{text});
        EXPECT_EQ(xml_element_text(printed, "t"), text);
        EXPECT_EQ(xml_element_text(printed, "c"), text);
    }
}

TEST(ReplyPrinter, WritesReferencesOnlyWhereAReaderWouldChangeTheText) {
    EXPECT_EQ(printed_with("a\tb\nc\rd\"&"),
              "<r a=\"a&#9;b&#10;c&#13;d&quot;&amp;\">\n"
              "    <t>a\tb\nc&#13;d\"&amp;</t>\n"
              "    <c><![CDATA[a\tb\nc]]>&#13;<![CDATA[d\"&]]></c>\n"
              "</r>\n");
}

// What the printer is handed itself may hold a NUL, and what it printed goes on as a C string (a
// listing into the CDATA section that carries it): the NUL must not reach the printed text.
TEST(ReplyPrinter, WritesANulAsAReplacementCharacter) {
    const std::string text("x\0y", 3);
    ReplyPrinter printer;
    printer.OpenElement("r");
    printer.push_attribute("a", text);
    printer.push_text(text);
    printer.CloseElement();
    const std::string printed = printer.CStr();
    EXPECT_EQ(xml_attribute_values(printed, "r", "a"), std::vector<std::string>{"x\xEF\xBF\xBDy"});
    EXPECT_EQ(xml_element_text(printed, "r"), "x\xEF\xBF\xBDy");
}

}  // namespace
