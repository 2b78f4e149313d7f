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
    /// escaped as above, with U+FFFD in place of what XML cannot carry (a NUL included). `name`
    /// must be an XML name.
    void push_attribute(const char* name, std::string_view value);

    /// Appends `text` as character data, or as a CDATA section when `cdata` (as `PushText` does),
    /// with the same replacement as an attribute's value. A CDATA text must not hold "]]>", which
    /// would end the section early (`pvl::append_cdata_value` splits it).
    void push_text(std::string_view text, bool cdata = false);

    /// What was printed. Every text written through this printer, by the two pushes above or by
    /// printing a document, had U+FFFD in place of what XML cannot carry; the base class's own
    /// pushes do not replace, so they are not used on it.
    std::string printed() const;

    using tinyxml2::XMLPrinter::Visit;
    using tinyxml2::XMLPrinter::VisitEnter;
    bool VisitEnter(const tinyxml2::XMLElement& element,
                    const tinyxml2::XMLAttribute* attribute) override;
    bool Visit(const tinyxml2::XMLText& text) override;

  private:
    // Writes `raw` with what XML cannot carry replaced, and each character for which `stand_in`
    // gives a text written as that text. A template, so that `stand_in` is inlined in the loop
    // over every byte.
    template <const char* (*stand_in)(char)>
    void write_replaced(std::string_view raw);
    // As `write_replaced`, for a `text` that XML can carry.
    template <const char* (*stand_in)(char)>
    void write_standing_in(std::string_view text);

    bool compact_;
};
