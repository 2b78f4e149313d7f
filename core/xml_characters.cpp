#include "core/xml_characters.h"

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

bool is_allowed_ascii(unsigned char c) { return c >= 0x20 || c == '\t' || c == '\n' || c == '\r'; }

bool in(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }

// The length of the well-formed UTF-8 sequence at the start of `text` whose first byte is
// 0x80 or above, or 0 when there is none. The second byte's range depends on the first, which
// rules out overlong forms, surrogates and values past U+10FFFF.
std::size_t sequence_length(std::string_view text) {
    const auto at = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    unsigned char second_low = 0x80, second_high = 0xBF;
    if (in(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (in(lead, 0xE0, 0xEF)) {
        length = 3;
        if (lead == 0xE0) second_low = 0xA0;
        if (lead == 0xED) second_high = 0x9F;
    } else if (in(lead, 0xF0, 0xF4)) {
        length = 4;
        if (lead == 0xF0) second_low = 0x90;
        if (lead == 0xF4) second_high = 0x8F;
    } else {
        return 0;
    }
    if (!in(at(1), second_low, second_high)) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!in(at(i), 0x80, 0xBF)) return 0;
    }
    return length;
}

// U+FFFE and U+FFFF are the only well-formed characters above the controls that XML refuses.
bool is_noncharacter(std::string_view sequence) {
    return sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF";
}

}  // namespace

std::string replace_non_xml_characters(std::string_view text) {
    std::string carried;
    carried.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (is_allowed_ascii(c)) {
                carried += static_cast<char>(c);
            } else {
                carried += replacement;
            }
            ++i;
            continue;
        }
        const std::size_t length = sequence_length(text.substr(i));
        const std::string_view sequence = text.substr(i, length);
        if (length == 0 || is_noncharacter(sequence)) {
            carried += replacement;
            i += length == 0 ? 1 : length;
            continue;
        }
        carried += sequence;
        i += length;
    }
    return carried;
}
