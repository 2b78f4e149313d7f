#include "pvl/reply_elements.h"

#include <cstring>
#include <string>
#include <string_view>

#include "core/xml_characters.h"
#include "pvl/reply_creator.h"

namespace pvl {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

void add_values(XMLDocument& doc, XMLElement* parent, std::initializer_list<Entry> values) {
    for (const auto& value : values) {
        XMLReplyCreator::XMlAddNodeValue(doc, parent, value.name, value.value);
    }
}

void set_attributes(XMLElement* element, std::initializer_list<Entry> attributes) {
    for (const auto& attribute : attributes) {
        element->SetAttribute(attribute.name, replace_non_xml_characters(attribute.value).c_str());
    }
}

XMLElement* append_element(XMLDocument& doc, XMLElement* parent, const char* name) {
    XMLElement* element = doc.NewElement(name);
    parent->InsertEndChild(element);
    return element;
}

XMLElement* insert_first_element(XMLDocument& doc, XMLElement* parent, const char* name) {
    XMLElement* element = doc.NewElement(name);
    parent->InsertFirstChild(element);
    return element;
}

namespace {

constexpr std::string_view cdata_end = "]]>";

// A "]]>" in the text would end the section: it is split over two sections, which a reader
// joins into the same text.
std::string with_cdata_ends_split(std::string_view text) {
    std::string carried;
    for (auto at = text.find(cdata_end); at != std::string_view::npos; at = text.find(cdata_end)) {
        carried.append(text.substr(0, at)).append("]]]]><![CDATA[>");
        text.remove_prefix(at + cdata_end.size());
    }
    return carried.append(text);
}

// `raw` is followed by a NUL, as the text of a string or a C string is.
tinyxml2::XMLText* new_cdata(XMLDocument& doc, std::string_view raw) {
    // A text that needs no change, such as a listing already printed, is taken as it is: it holds
    // no NUL, so it is whole as a C string.
    const bool as_it_is = is_xml_carriable(raw) && raw.find(cdata_end) == std::string_view::npos;
    const std::string carried =
        as_it_is ? std::string() : with_cdata_ends_split(replace_non_xml_characters(raw));
    tinyxml2::XMLText* cdata = doc.NewText(as_it_is ? raw.data() : carried.c_str());
    cdata->SetCData(true);
    return cdata;
}

}  // namespace

void append_cdata_value(XMLDocument& doc, XMLElement* parent, const char* name,
                        const std::string& text) {
    append_element(doc, parent, name)->InsertFirstChild(new_cdata(doc, text));
}

void replace_content_with_cdata(XMLDocument& doc, XMLElement* parent, const char* text) {
    parent->DeleteChildren();
    parent->InsertFirstChild(new_cdata(doc, text));
}

void mark_response_failed(XMLElement* element) {
    for (XMLElement* node = element; node;
         node = node->Parent() ? node->Parent()->ToElement() : nullptr) {
        if (std::strcmp(node->Name(), "xs:response") == 0) {
            node->SetAttribute("status", "failed");
            return;
        }
    }
}

}  // namespace pvl
