#pragma once
// The pieces that the reply builders write their elements with.
//
// Every node is created through the response document and linked into it at once, so the
// document owns it. Nothing here keeps state or fails; the caller's element must belong to `doc`.
// Values and texts are outside text: U+FFFD takes the place of what XML cannot carry before
// tinyxml2 takes them as C strings, where a NUL would end them.

#include <tinyxml2.h>

#include <initializer_list>
#include <string>

namespace pvl {

/// One name and its text, a row of a reply table.
struct Entry {
    const char* name;
    std::string value;
};

/// Appends one value element per row, in row order (`XMLReplyCreator::XMlAddNodeValue`).
void add_values(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* parent,
                std::initializer_list<Entry> values);

/// Sets the attributes in row order; they print in that order.
void set_attributes(tinyxml2::XMLElement* element, std::initializer_list<Entry> attributes);

/// A new element `name` appended as the last child of `parent`.
tinyxml2::XMLElement* append_element(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* parent,
                                     const char* name);

/// A new element `name` inserted as the first child of `parent`, before those there already.
tinyxml2::XMLElement* insert_first_element(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* parent,
                                           const char* name);

/// Appends to `parent` an element `name` whose only child is a CDATA section holding `text`,
/// also when `text` is empty.
void append_cdata_value(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* parent, const char* name,
                        const std::string& text);

/// Deletes every child of `parent` and gives it one CDATA section holding `text` instead.
void replace_content_with_cdata(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* parent,
                                const char* text);

/// Sets "status" to "failed" on the "xs:response" that holds `element` (or is it); nothing
/// when there is none.
void mark_response_failed(tinyxml2::XMLElement* element);

}  // namespace pvl
