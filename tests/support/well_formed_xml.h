#pragma once
// Reading replies with a strict XML 1.0 parser, as the cloud does: no recovery, no network.

#include <gtest/gtest.h>

#include <string>

/// Success when `text` is one well-formed XML 1.0 document; otherwise the parser's first error.
testing::AssertionResult is_well_formed_xml(const std::string& text);

/// The text (character data and CDATA joined) of the first element whose local name is `name`,
/// in document order, of the well-formed document `text`; "" when there is none.
std::string xml_element_text(const std::string& text, const std::string& name);
