#include "tests/support/well_formed_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace {

struct document_deleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using parsed_document = std::unique_ptr<xmlDoc, document_deleter>;

parsed_document parse(const std::string& text) {
    return parsed_document(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), "reply.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

const xmlNode* find_element(const xmlNode* node, const std::string& name) {
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(node->name)) {
            return node;
        }
        if (const xmlNode* found = find_element(node->children, name)) return found;
    }
    return nullptr;
}

}  // namespace

testing::AssertionResult is_well_formed_xml(const std::string& text) {
    xmlResetLastError();
    if (parse(text)) return testing::AssertionSuccess();
    const xmlError* error = xmlGetLastError();
    return testing::AssertionFailure()
           << "not well-formed: " << (error && error->message ? error->message : "unknown error")
           << " in:\n"
           << text;
}

std::string xml_element_text(const std::string& text, const std::string& name) {
    const auto document = parse(text);
    if (!document) return "";
    const xmlNode* element = find_element(xmlDocGetRootElement(document.get()), name);
    if (!element) return "";
    xmlChar* content = xmlNodeGetContent(element);
    std::string joined = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return joined;
}
