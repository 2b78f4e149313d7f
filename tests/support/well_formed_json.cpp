/*
 * Checks a JSON text by recursive descent while collecting the string values of object members.
 * One reader object makes a single pass from its constructor, with a byte position that its
 * methods share and move forward. The first violation throws, and the two public functions turn
 * that into a failed assertion or an empty string. Nothing is returned from a text that is only
 * partly valid.
 */
#include "tests/support/well_formed_json.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string_view>

namespace {

// Each parsing method starts at at_ and leaves it just past what it accepted. A reader exists only
// if the whole text was accepted, because the constructor does the parsing.
class json_reader {
  public:
    explicit json_reader(std::string_view text) : text_(text) {
        space();
        value();
        space();
        // For the text 1 2, the number ends at byte 1, the space moves to byte 2, and the leftover
        // digit fails there.
        if (at_ != text_.size()) fail("text after the value");
    }

    // Objects at every depth share this map, so a nested member that comes earlier in the text
    // wins over an outer one of the same name.
    std::map<std::string, std::string> strings;  // the first string value of each member name

  private:
    [[noreturn]] void fail(const std::string& why) const {
        throw std::runtime_error(why + " at byte " + std::to_string(at_));
    }
    // Going through unsigned char keeps bytes from 0x80 up positive, so 0xFF is not mistaken for
    // the -1 that marks the end.
    int peek() const { return at_ < text_.size() ? static_cast<unsigned char>(text_[at_]) : -1; }
    void expect(char c) {
        if (peek() != static_cast<unsigned char>(c)) fail(std::string("no '") + c + "'");
        ++at_;
    }
    void space() {
        while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r') ++at_;
    }
    void word(std::string_view expected) {
        // substr shortens itself at the end of the text, so a cut-off word such as tru compares
        // unequal and is not read past the end.
        if (text_.substr(at_, expected.size()) != expected) fail("an unknown word");
        at_ += expected.size();
    }

    // The first character settles the kind of value. Anything unrecognised goes to number, so an
    // empty text fails with "no digit" at byte 0.
    void value() {
        switch (peek()) {
            case '{':
                return object();
            case '[':
                return array();
            case '"':
                (void)string();
                return;
            case 't':
                return word("true");
            case 'f':
                return word("false");
            case 'n':
                return word("null");
            default:
                return number();
        }
    }

    void object() {
        expect('{');
        space();
        // The empty object is handled before the loop, so a name is required after each comma and
        // a trailing comma fails.
        if (peek() == '}') {
            ++at_;
            return;
        }
        for (;;) {
            space();
            const std::string key = string();
            space();
            expect(':');
            space();
            if (peek() == '"') {
                // emplace does not overwrite, which keeps the first value. Both name and value are
                // decoded by then, so a name written with escapes matches its plain form.
                strings.emplace(key, string());
            } else {
                value();
            }
            space();
            if (peek() == '}') break;
            expect(',');
        }
        ++at_;
    }

    // After a comma a value must follow: in [1,] the closing bracket reaches number and fails as a
    // missing digit.
    void array() {
        expect('[');
        space();
        if (peek() == ']') {
            ++at_;
            return;
        }
        for (;;) {
            space();
            value();
            space();
            if (peek() == ']') break;
            expect(',');
        }
        ++at_;
    }

    // At least one digit is needed, which rejects a lone minus sign, 1. and 1e.
    void digits() {
        if (peek() < '0' || peek() > '9') fail("no digit");
        while (peek() >= '0' && peek() <= '9') ++at_;
    }

    void number() {
        if (peek() == '-') ++at_;
        // A leading zero stands alone. In 01 the number ends after the zero, and the caller then
        // fails on the 1.
        if (peek() == '0') {
            ++at_;
        } else {
            digits();
        }
        if (peek() == '.') {
            ++at_;
            digits();
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-') ++at_;
            digits();
        }
    }

    // Exactly four digits are read, most significant first: 00e9 gives 14 * 16 + 9 = 233.
    unsigned hex4() {
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = peek();
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) fail("a bad \\u escape");
            value = value * 16 + static_cast<unsigned>(digit);
            ++at_;
        }
        return value;
    }

    // The code must be at most 0x10FFFF and no surrogate, which escape ensures. For 0xE9 the top
    // bits give 0xC0 | 3 = 0xC3 and the low six give 0x80 | 0x29 = 0xA9.
    static void put_utf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    void escape(std::string& out) {
        ++at_;  // the reverse solidus
        // At the end of the text this is -1, which falls to the default case and fails before the
        // text is read again.
        const int c = peek();
        ++at_;
        switch (c) {
            case '"':
                out += '"';
                return;
            case '\\':
                out += '\\';
                return;
            case '/':
                out += '/';
                return;
            case 'b':
                out += '\b';
                return;
            case 'f':
                out += '\f';
                return;
            case 'n':
                out += '\n';
                return;
            case 'r':
                out += '\r';
                return;
            case 't':
                out += '\t';
                return;
            case 'u':
                break;
            default:
                fail("an unknown escape");
        }
        std::uint32_t code = hex4();
        // A low surrogate is valid only as the second half of a pair, which the next branch reads
        // itself.
        if (code >= 0xDC00 && code <= 0xDFFF) fail("a lone low surrogate");
        if (code >= 0xD800 && code <= 0xDBFF) {
            word("\\u");
            const unsigned low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) fail("a high surrogate without its low one");
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        put_utf8(out, code);
    }

    // One character of raw UTF-8, checked as a strict decoder checks it.
    void character(std::string& out) {
        const auto lead = static_cast<unsigned char>(text_[at_]);
        std::size_t length = 0;
        // least is the smallest code that needs this many bytes; a smaller result means an
        // overlong form.
        std::uint32_t code = 0, least = 0;
        if (lead < 0x80) {
            length = 1, code = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2, code = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3, code = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4, code = lead & 0x07, least = 0x10000;
        } else {
            fail("a byte that begins no UTF-8 character");
        }
        // This has to precede the loop, which reads the following bytes without checking the end.
        if (at_ + length > text_.size()) fail("a UTF-8 character cut short");
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text_[at_ + i]);
            if ((next & 0xC0) != 0x80) fail("a UTF-8 character cut short");
            code = (code << 6) | (next & 0x3F);
        }
        // E0 80 80 decodes to 0, below 0x800, and F4 90 80 80 to 0x110000, above the Unicode
        // limit; both fail here.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            fail("a malformed UTF-8 character");
        out.append(text_.substr(at_, length));
        at_ += length;
    }

    std::string string() {
        expect('"');
        std::string out;
        for (;;) {
            const int c = peek();
            if (c == -1) fail("a string without its end");
            if (c == '"') break;
            // Control characters below 0x20 must be written as escapes, line breaks and tabs
            // included.
            if (c < 0x20) fail("a raw control character in a string");
            if (c == '\\') {
                escape(out);
            } else {
                character(out);
            }
        }
        ++at_;
        return out;
    }

    // A view of the caller's text, which must outlive the reader.
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

// Constructing the reader is the whole check; its collected strings are not used here.
testing::AssertionResult is_well_formed_json(const std::string& text) {
    try {
        json_reader reader(text);
        return testing::AssertionSuccess();
    } catch (const std::runtime_error& failure) {
        return testing::AssertionFailure() << "not JSON: " << failure.what();
    }
}

// The lookup happens after the full parse, so an error later in the text gives "" even when the
// key came before it.
std::string json_string_value(const std::string& text, const std::string& key) {
    try {
        json_reader reader(text);
        const auto found = reader.strings.find(key);
        return found == reader.strings.end() ? "" : found->second;
    } catch (const std::runtime_error&) {
        return "";
    }
}
