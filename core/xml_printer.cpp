#include "core/xml_printer.h"

#include "core/xml_characters.h"

namespace {

// What stands for a character in an attribute value: the five entities tinyxml2 writes there,
// and references for the white space that a reader would turn into a blank. Null: the character.
const char* in_attribute(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&apos;";
        case '\t':
            return "&#9;";
        case '\n':
            return "&#10;";
        case '\r':
            return "&#13;";
        default:
            return nullptr;
    }
}

// In character data: the three entities tinyxml2 writes there, and the carriage return.
const char* in_text(char c) {
    return c == '"' || c == '\'' || c == '\t' || c == '\n' ? nullptr : in_attribute(c);
}

// A CDATA section cannot hold a reference: it ends before a carriage return and starts again
// after it, and a reader joins the pieces.
const char* in_cdata(char c) { return c == '\r' ? "]]>&#13;<![CDATA[" : nullptr; }

}  // namespace

ReplyPrinter::ReplyPrinter(bool compact) : XMLPrinter(nullptr, compact), compact_(compact) {}

void ReplyPrinter::push_attribute(const char* name, std::string_view value) {
    Putc(' ');
    Write(name);
    Write("=\"");
    write_replaced<in_attribute>(value);
    Putc('"');
}

void ReplyPrinter::push_text(std::string_view text, bool cdata) {
    // An empty text closes the start tag and keeps the end tag on the text's line, as any text
    // does; what is written after it is the text itself.
    PushText("", false);
    if (cdata) {
        Write("<![CDATA[");
        write_replaced<in_cdata>(text);
        Write("]]>");
    } else {
        write_replaced<in_text>(text);
    }
}

std::string ReplyPrinter::printed() const { return std::string(CStr(), CStrSize() - 1); }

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

template <const char* (*stand_in)(char)>
void ReplyPrinter::write_replaced(std::string_view raw) {
    if (is_xml_carriable(raw)) return write_standing_in<stand_in>(raw);
    write_standing_in<stand_in>(replace_non_xml_characters(raw));
}

template <const char* (*stand_in)(char)>
void ReplyPrinter::write_standing_in(std::string_view text) {
    std::size_t run = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char* written = stand_in(text[at]);
        if (!written) continue;
        Write(text.data() + run, at - run);
        Write(written);
        run = at + 1;
    }
    Write(text.data() + run, text.size() - run);
}
