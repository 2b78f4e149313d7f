#include "core/xml_printer.h"

#include "core/xml_characters.h"

namespace {

// The entities tinyxml2 writes: all five in attribute values, only these three in text.
const char* markup_entity(char c, bool in_attribute) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return in_attribute ? "&quot;" : nullptr;
        case '\'':
            return in_attribute ? "&apos;" : nullptr;
        default:
            return nullptr;
    }
}

const char* whitespace_reference(char c, bool in_attribute) {
    switch (c) {
        case '\t':
            return in_attribute ? "&#9;" : nullptr;
        case '\n':
            return in_attribute ? "&#10;" : nullptr;
        case '\r':
            return "&#13;";
        default:
            return nullptr;
    }
}

std::string escaped(std::string_view text, bool in_attribute) {
    std::string written;
    written.reserve(text.size());
    for (const char c : text) {
        const char* entity = markup_entity(c, in_attribute);
        if (!entity) entity = whitespace_reference(c, in_attribute);
        if (entity) {
            written += entity;
        } else {
            written += c;
        }
    }
    return written;
}

// A CDATA section cannot hold a reference: it ends before each carriage return and starts again
// after it, and a reader joins the pieces.
std::string cdata_section(std::string_view text) {
    std::string written = "<![CDATA[";
    for (const char c : text) {
        if (c == '\r') {
            written += "]]>&#13;<![CDATA[";
        } else {
            written += c;
        }
    }
    return written += "]]>";
}

}  // namespace

ReplyPrinter::ReplyPrinter(bool compact) : XMLPrinter(nullptr, compact), compact_(compact) {}

void ReplyPrinter::push_attribute(const char* name, std::string_view value) {
    Putc(' ');
    Write(name);
    Write("=\"");
    const std::string written = escaped(value, true);
    Write(written.data(), written.size());
    Putc('"');
}

void ReplyPrinter::push_text(std::string_view text, bool cdata) {
    // An empty text closes the start tag and keeps the end tag on the text's line, as any text
    // does; what is written after it is the text itself.
    PushText("", false);
    const std::string written = cdata ? cdata_section(text) : escaped(text, false);
    Write(written.data(), written.size());
}

std::string ReplyPrinter::printed() const {
    return replace_non_xml_characters(std::string_view(CStr(), CStrSize() - 1));
}

bool ReplyPrinter::VisitEnter(const tinyxml2::XMLElement& element,
                              const tinyxml2::XMLAttribute* attribute) {
    const tinyxml2::XMLElement* parent = element.Parent() ? element.Parent()->ToElement() : nullptr;
    OpenElement(element.Name(), parent ? CompactMode(*parent) : compact_);
    for (; attribute; attribute = attribute->Next()) {
        push_attribute(attribute->Name(), attribute->Value());
    }
    return true;
}

bool ReplyPrinter::Visit(const tinyxml2::XMLText& text) {
    push_text(text.Value(), text.CData());
    return true;
}
