#include "core/base64.h"

#include <cstdint>

namespace {

const std::string base64_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Letters and digits as the C locale has them: no byte of 128 or above counts.
bool is_base64_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// Appends the first `count` characters of the group held in the low 24 bits of `bits`.
void put_characters(std::string& out, uint32_t bits, int count) {
    for (int i = 0; i < count; ++i) out += base64_alphabet[(bits >> (18 - 6 * i)) & 0x3f];
}

// Appends the first `count` bytes of the group held in the low 24 bits of `bits`.
void put_bytes(std::string& out, uint32_t bits, int count) {
    for (int i = 0; i < count; ++i) out += static_cast<char>((bits >> (16 - 8 * i)) & 0xff);
}

}  // namespace

std::string base64_encode(const std::string& input) {
    std::string out;
    out.reserve((input.size() + 2) / 3 * 4);
    for (std::string::size_type at = 0; at < input.size(); at += 3) {
        const std::string::size_type left = input.size() - at;
        const int bytes = left < 3 ? static_cast<int>(left) : 3;
        uint32_t bits = 0;
        for (int i = 0; i < 3; ++i) {
            const unsigned char byte = i < bytes ? static_cast<unsigned char>(input[at + i]) : 0;
            bits = (bits << 8) | byte;
        }
        put_characters(out, bits, bytes + 1);
        out.append(3 - bytes, '=');
    }
    return out;
}

std::size_t base64_decoded_length(std::string_view input) {
    std::size_t characters = 0;
    while (characters < input.size() &&
           is_base64_char(static_cast<unsigned char>(input[characters]))) {
        ++characters;
    }
    const std::size_t left = characters % 4;
    return characters / 4 * 3 + (left > 1 ? left - 1 : 0);
}

std::string base64_decode(std::string_view input) {
    std::string out;
    out.reserve(base64_decoded_length(input));
    uint32_t bits = 0;
    int held = 0;
    for (const char c : input) {
        if (!is_base64_char(static_cast<unsigned char>(c))) break;  // "=" stops here too
        bits = (bits << 6) | static_cast<uint32_t>(base64_alphabet.find(c));
        if (++held == 4) {
            put_bytes(out, bits, 3);
            bits = 0;
            held = 0;
        }
    }
    // An unfinished group of n characters carries n - 1 whole bytes; the spare low bits go.
    if (held > 1) put_bytes(out, bits << (6 * (4 - held)), held - 1);
    return out;
}
