#include "core/xml_characters.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

struct decoded {
    char32_t code;
    std::size_t length;
};

bool in(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }

// The character at the start of `text` when it begins with a well-formed UTF-8 sequence. The
// second byte's range depends on the first, which rules out overlong forms, surrogates and values
// past U+10FFFF.
std::optional<decoded> decode(std::string_view text) {
    const auto at = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    };
    const unsigned char lead = at(0);
    if (lead < 0x80) return decoded{lead, 1};
    std::size_t length = 0;
    unsigned char second_low = 0x80, second_high = 0xBF;
    char32_t code = 0;
    if (in(lead, 0xC2, 0xDF)) {
        length = 2, code = lead & 0x1Fu;
    } else if (in(lead, 0xE0, 0xEF)) {
        length = 3, code = lead & 0x0Fu;
        if (lead == 0xE0) second_low = 0xA0;
        if (lead == 0xED) second_high = 0x9F;
    } else if (in(lead, 0xF0, 0xF4)) {
        length = 4, code = lead & 0x07u;
        if (lead == 0xF0) second_low = 0x90;
        if (lead == 0xF4) second_high = 0x8F;
    } else {
        return std::nullopt;
    }
    if (!in(at(1), second_low, second_high)) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if (!in(at(i), 0x80, 0xBF)) return std::nullopt;
        code = (code << 6) | (at(i) & 0x3Fu);
    }
    return decoded{code, length};
}

bool is_noncharacter(char32_t c) { return c == 0xFFFE || c == 0xFFFF; }

// XML 1.0's Char: tab, line feed, carriage return, and everything from U+0020 on but the
// surrogates (which do not decode) and U+FFFE and U+FFFF.
bool is_xml_char(char32_t c) {
    return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && !is_noncharacter(c));
}

struct code_range {
    char32_t low, high;
};

bool in_ranges(char32_t c, std::initializer_list<code_range> ranges) {
    for (const auto& range : ranges) {
        if (c >= range.low && c <= range.high) return true;
    }
    return false;
}

bool is_name_start(char32_t c) {
    return in_ranges(c, {{'A', 'Z'},
                         {'_', '_'},
                         {'a', 'z'},
                         {0xC0, 0xD6},
                         {0xD8, 0xF6},
                         {0xF8, 0x2FF},
                         {0x370, 0x37D},
                         {0x37F, 0x1FFF},
                         {0x200C, 0x200D},
                         {0x2070, 0x218F},
                         {0x2C00, 0x2FEF},
                         {0x3001, 0xD7FF},
                         {0xF900, 0xFDCF},
                         {0xFDF0, 0xFFFD},
                         {0x10000, 0xEFFFF}});
}

bool is_name_char(char32_t c) {
    return is_name_start(c) ||
           in_ranges(c, {{'-', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040}});
}

// The end of the run of ASCII bytes from the blank on that starts at `at`, looked at eight bytes at
// a time: a word passes when none of its bytes has the high bit set or lies below the blank.
std::size_t plain_ascii_run(std::string_view text, std::size_t at) {
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    for (std::uint64_t word; at + sizeof word <= text.size(); at += sizeof word) {
        std::memcpy(&word, text.data() + at, sizeof word);
        if (((word | (word - 0x20 * ones)) & highs) != 0) break;
    }
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x20 || byte >= 0x80) break;
        ++at;
    }
    return at;
}

// How many bytes at the start of `text` stand as they are: well-formed characters that `allowed`
// takes. Most text is ASCII from the blank on, which both kinds of text take, so such runs are
// passed without decoding them.
template <typename Allowed>
std::size_t kept_length(std::string_view text, Allowed allowed) {
    std::size_t at = 0;
    while (at < text.size()) {
        at = plain_ascii_run(text, at);
        if (at == text.size()) break;
        const auto character = decode(text.substr(at));
        if (!character || !allowed(character->code)) break;
        at += character->length;
    }
    return at;
}

// `text` with U+FFFD for each byte that starts no well-formed sequence and each character that
// `allowed` refuses; the runs between them are appended whole.
template <typename Allowed>
std::string replace_characters(std::string_view text, Allowed allowed) {
    std::string carried;
    carried.reserve(text.size());
    for (;;) {
        const std::size_t kept = kept_length(text, allowed);
        carried.append(text.substr(0, kept));
        text.remove_prefix(kept);
        if (text.empty()) return carried;
        const auto character = decode(text);
        carried.append(replacement);
        text.remove_prefix(character ? character->length : 1);
    }
}

}  // namespace

std::string replace_non_xml_characters(std::string_view text) {
    return replace_characters(text, is_xml_char);
}

bool is_xml_carriable(std::string_view text) {
    return kept_length(text, is_xml_char) == text.size();
}

std::string replace_non_utf8(std::string_view text) {
    return replace_characters(text, [](char32_t c) { return !is_noncharacter(c); });
}

bool is_xml_ncname(std::string_view name) {
    bool first = true;
    while (!name.empty()) {
        const auto character = decode(name);
        if (!character || !(first ? is_name_start(character->code) : is_name_char(character->code)))
            return false;
        first = false;
        name.remove_prefix(character->length);
    }
    return !first;
}
