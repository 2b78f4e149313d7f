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

// A "]]>" in the text would end the section: it is split over two sections, which a reader
// joins into the same text.
tinyxml2::XMLText* new_cdata(XMLDocument& doc, std::string_view raw) {
    static constexpr std::string_view end = "]]>";
    const std::string replaced = replace_non_xml_characters(raw);
    std::string_view text = replaced;
    std::string carried;
    for (auto at = text.find(end); at != std::string_view::npos; at = text.find(end)) {
        carried.append(text.substr(0, at)).append("]]]]><![CDATA[>");
        text.remove_prefix(at + end.size());
    }
    carried.append(text);
    tinyxml2::XMLText* cdata = doc.NewText(carried.c_str());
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
