#pragma once
// What reading a PVL document would cost, told from its text before the XML reader builds it.
//
// The XML reader makes a node for every element, text, comment and declaration and keeps every
// attribute, each some hundred bytes, and it checks each new attribute of an element against all
// the earlier ones. So a document's parts are counted first, in one pass over its text, and the
// document is read only when they are few enough. Pure; safe from any thread.

#include <cstddef>
#include <string_view>

namespace pvl {

/// An upper bound on what the XML reader makes of a text.
struct DocumentParts {
    std::size_t parts = 0;            ///< elements, texts, comments, declarations and attributes
    std::size_t most_attributes = 0;  ///< of any one element
};

/// Counts the parts of `text` in time linear in its length. Every construct that the reader
/// could take for a node or an attribute is counted, so the counts are never below the reader's.
DocumentParts count_document_parts(std::string_view text);

}  // namespace pvl
