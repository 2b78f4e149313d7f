#pragma once
// Reading replies with a strict XML 1.0 parser, as the cloud does: no recovery, no network, and
// the namespaces checked too (a prefix must be bound), as a namespace-aware reader checks them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

/// Success when `text` is one well-formed XML 1.0 document that is also namespace-well-formed;
/// otherwise the parser's first error.
testing::AssertionResult is_well_formed_xml(const std::string& text);

/// The text (character data and CDATA joined) of the first element whose local name is `name`,
/// in document order, of the well-formed document `text`; "" when there is none.
std::string xml_element_text(const std::string& text, const std::string& name);

/// The value of `attribute` on each element whose local name is `name` and that has it, in
/// document order, as a reader reports it (references resolved, values normalised); empty when
/// `text` is not well-formed.
std::vector<std::string> xml_attribute_values(const std::string& text, const std::string& name,
                                              const std::string& attribute);
