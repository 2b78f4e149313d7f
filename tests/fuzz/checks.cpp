#include "tests/fuzz/checks.h"

#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {

void fail(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

namespace {

struct ContextFree {
    void operator()(xmlParserCtxtPtr context) const { xmlFreeParserCtxt(context); }
};
struct DocumentFree {
    void operator()(xmlDocPtr document) const { xmlFreeDoc(document); }
};

// The parser's errors would go to standard error one by one; the report shows the first.
void ignore_error(void*, xmlErrorPtr) {}

// Some replies carry a whole document of their own in a CDATA section: it must hold too.
void require_carried_documents_well_formed(const xmlNode* node) {
    for (; node; node = node->next) {
        if (node->type == XML_CDATA_SECTION_NODE && node->content) {
            const std::string content = reinterpret_cast<const char*>(node->content);
            if (content.rfind("<?xml", 0) == 0) require_well_formed(content, "a carried document");
        }
        require_carried_documents_well_formed(node->children);
    }
}

}  // namespace

void require_well_formed(const std::string& text, const char* what) {
    std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
    FUZZ_REQUIRE(context);
    xmlSetStructuredErrorFunc(nullptr, ignore_error);
    // No network, no entities of a document type: a reply names none, and none may be fetched.
    std::unique_ptr<xmlDoc, DocumentFree> document(
        xmlCtxtReadMemory(context.get(), text.data(), static_cast<int>(text.size()), nullptr,
                          nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (document && context->wellFormed) {
        require_carried_documents_well_formed(xmlDocGetRootElement(document.get()));
        return;
    }
    const xmlError* error = xmlCtxtGetLastError(context.get());
    std::fprintf(stderr, "%s is no well-formed XML: %s(line %d)\n--- document\n%s\n---\n", what,
                 error && error->message ? error->message : "(no message) ",
                 error ? error->line : 0, text.c_str());
    std::abort();
}

std::string printable_ascii(const std::string& text) {
    std::string kept;
    for (const char c : text) {
        if (c == '\t' || c == '\n' || c == '\r' || (c >= ' ' && c <= '~')) kept += c;
    }
    return kept;
}

}  // namespace fuzz
