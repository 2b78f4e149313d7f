/*
 * Parses a text with libxml2 and answers questions about the resulting tree. Each public function
 * parses afresh, and both XML and namespace errors count as failure. The lookups then walk the
 * elements from the root and copy what they need into standard strings before the tree is freed.
 */
#include "tests/support/well_formed_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <functional>
#include <memory>

namespace {

// Lets unique_ptr release the tree through libxml2's own function, which also frees the nodes.
struct document_deleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using parsed_document = std::unique_ptr<xmlDoc, document_deleter>;

struct context_deleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

// The document is set only on success, so callers test that pointer alone.
struct parse_result {
    parsed_document document;
    std::string error;  // empty when the document is well-formed, namespaces included
};

// libxml2 hands back a document with an unbound prefix, only marking its context as not
// namespace-well-formed: that counts as a failure here.
parse_result parse(const std::string& text) {
    const std::unique_ptr<xmlParserCtxt, context_deleter> context(xmlNewParserCtxt());
    if (!context) return {nullptr, "no parser context"};
    parse_result result;
    // The options forbid network access and keep libxml2 from printing its messages; the error
    // stays in the context and is read below. The file name is only a label, and the null encoding
    // leaves detection to the parser.
    result.document.reset(
        xmlCtxtReadMemory(context.get(), text.data(), static_cast<int>(text.size()), "reply.xml",
                          nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (result.document && context->wellFormed && context->nsWellFormed) return result;
    const xmlError* error = xmlCtxtGetLastError(context.get());
    // The message belongs to the context, so it is copied before the context is freed on return.
    result.error = error && error->message ? error->message : "unknown error";
    // A tree may exist despite a namespace error; dropping it makes the result a failure.
    result.document.reset();
    return result;
}

// Each element of the tree under `node` whose local name is `name`, in document order, until
// `visit` answers false.
void each_element(const xmlNode* node, const std::string& name,
                  const std::function<bool(const xmlNode&)>& visit) {
    for (; node; node = node->next) {
        // libxml2 keeps the prefix apart from node->name, so an element matches whatever prefix it
        // carries.
        if (node->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(node->name) &&
            !visit(*node)) {
            return;
        }
        // The loop walks siblings and the recursion walks children, with a parent visited before
        // its descendants. A node without children ends the inner call at once.
        each_element(node->children, name, visit);
    }
}

// Takes ownership of a string allocated by libxml2: it is copied, then released with xmlFree. Null
// gives an empty string.
std::string taken(xmlChar* text) {
    std::string copy = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return copy;
}

}  // namespace

testing::AssertionResult is_well_formed_xml(const std::string& text) {
    const auto result = parse(text);
    if (result.document) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "not well-formed: " << result.error << " in:\n" << text;
}

std::string xml_element_text(const std::string& text, const std::string& name) {
    const auto result = parse(text);
    if (!result.document) return "";
    std::string content;
    each_element(xmlDocGetRootElement(result.document.get()), name, [&](const xmlNode& element) {
        // Text of descendants is included: an element holding x and then a child holding y gives
        // xy.
        content = taken(xmlNodeGetContent(&element));
        return false;
    });
    return content;
}

std::vector<std::string> xml_attribute_values(const std::string& text, const std::string& name,
                                              const std::string& attribute) {
    const auto result = parse(text);
    std::vector<std::string> values;
    if (!result.document) return values;
    const auto* wanted = reinterpret_cast<const xmlChar*>(attribute.c_str());
    each_element(xmlDocGetRootElement(result.document.get()), name, [&](const xmlNode& element) {
        // The test tells a missing attribute from an empty one: the first adds nothing, the second
        // adds "".
        if (xmlHasProp(&element, wanted)) {
            values.push_back(taken(xmlGetProp(&element, wanted)));
        }
        return true;
    });
    return values;
}
