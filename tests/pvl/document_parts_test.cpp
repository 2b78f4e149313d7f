// The count of a document's parts is what the XML reader's limit relies on: it must never fall
// below what the reader makes of the text, whatever hides a tag or an attribute.

#include "pvl/document_parts.h"

#include <gtest/gtest.h>

namespace {

TEST(DocumentParts, CountsEveryNodeAndAttributeTheReaderCouldMake) {
    const struct {
        const char* name;
        const char* text;
        std::size_t parts;
        std::size_t most_attributes;
    } cases[] = {
        {"an element, its text and its end", "<a>text</a>", 2, 0},
        {"attributes of two elements", R"(<a x="1" y='2'><b z="3"/></a>)", 5, 2},
        {"a quoted = and > are no attribute and no end", R"(<a x="=>" y='"'/>)", 3, 2},
        {"comment, declaration, CDATA and unknown",
         "<?xml v?><!-- <a b=''/> --><![CDATA[<c/>]]>"
         "<!DOCTYPE d>",
         4, 0},
        {"white space alone between tags is no text", "<a> <b/>\n\t</a>", 2, 0},
        {"other text between tags is", "<a> <b/>.</a>", 3, 0},
        {"an unclosed tag counts to the end", R"(<a x="1" y="2)", 3, 2},
        {"an unclosed comment is one node", "<!-- <a/><a/>", 1, 0},
        {"an end tag where no element is open is kept, with its attributes", "</a x='1'>", 2, 1},
        {"an end tag's attributes are read", "<a></a x='1' y='2'>", 3, 2},
        {"nothing", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pvl::DocumentParts counted = pvl::count_document_parts(c.text);
        EXPECT_EQ(counted.parts, c.parts);
        EXPECT_EQ(counted.most_attributes, c.most_attributes);
    }
}

}  // namespace
