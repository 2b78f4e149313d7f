#pragma once
// Printing replies so that any conforming XML reader gets back the bytes that went in.
//
// A reader normalises what it reads: a tab, line feed or carriage return in an attribute value
// becomes a blank, and a carriage return anywhere (a CDATA section too) becomes a line feed. A
// file name, a guid or another outside text may hold any of them, so this printer writes those
// characters as character references wherever a reader would change them: in attribute values
// "&#9;", "&#10;" and "&#13;", in character data "&#13;", and a CDATA section is closed around a
// carriage return to write it as "&#13;". Apart from that it prints what tinyxml2's printer
// prints, entities and indentation alike. One object prints one document on one thread.

#include <tinyxml2.h>

#include <string>
#include <string_view>

class ReplyPrinter : public tinyxml2::XMLPrinter {
  public:
    /// Prints to memory, indented unless `compact`.
    explicit ReplyPrinter(bool compact = false);

    /// Appends ` name="value"` to the element just opened (as `PushAttribute` does), `value`
    /// escaped as above. `name` must be an XML name.
    void push_attribute(const char* name, std::string_view value);

    /// Appends `text` as character data, or as a CDATA section when `cdata` (as `PushText` does).
    void push_text(std::string_view text, bool cdata = false);

    /// What was printed, with U+FFFD in place of what XML cannot carry
    /// (`replace_non_xml_characters`).
    std::string printed() const;

    using tinyxml2::XMLPrinter::Visit;
    using tinyxml2::XMLPrinter::VisitEnter;
    bool VisitEnter(const tinyxml2::XMLElement& element,
                    const tinyxml2::XMLAttribute* attribute) override;
    bool Visit(const tinyxml2::XMLText& text) override;

  private:
    bool compact_;
};
