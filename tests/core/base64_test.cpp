#include "core/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Vector {
    std::string bytes;
    std::string text;
};

// RFC 4648, section 10.
const Vector rfc_vectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64, EncodesAndDecodesTheRfcVectors) {
    for (const auto& v : rfc_vectors) {
        EXPECT_EQ(base64_encode(v.bytes), v.text) << v.bytes;
        EXPECT_EQ(base64_decode(v.text), v.bytes) << v.text;
    }
}

TEST(Base64, CarriesEveryByteValueBothWays) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string text = base64_encode(all);
    EXPECT_EQ(
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
        std::string::npos);
    EXPECT_EQ(base64_decode(text), all);
    EXPECT_EQ(base64_encode(std::string("\0\0\xff", 3)), "AAD/");
}

TEST(Base64, DecodingStopsWhereTheTextStopsBeingBase64) {
    const Vector cases[] = {
        {"foobar", "Zm9vYmFy"},  // baseline
        {"foob", "Zm9vYg"},      // padding left off
        {"fo", "Zm8"},
        {"foo", "Zm9vY"},       // one character alone gives nothing
        {"foo", "Zm9v\nYmFy"},  // a line break ends it
        {"f", "Zg==Zm9v"},      // so does the first "="
        {"foo", "Zm9v=YmFy"},
        {"", "=Zm9v"},
        {"", " Zm9v"},            // a foreign first character
        {"", "-_-_"},             // url-safe text stops at its first "-" or "_"
        {"\xfb", "+/-_"},         // while the standard characters before it decode
        {"foo", "Zm9v\xc3\xa9"},  // bytes of 128 and above are foreign
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64_decode(c.text), c.bytes) << c.text;
        // A document's length is judged before it is decoded.
        EXPECT_EQ(base64_decoded_length(c.text), c.bytes.size()) << c.text;
    }
}

TEST(Base64, DropsTheSpareBitsOfAnUnfinishedGroup) {
    // "Zh" and "Zg" differ only in bits that do not fill the byte.
    EXPECT_EQ(base64_decode("Zh"), "f");
    EXPECT_EQ(base64_decode("Zm9"), "fo");
}

}  // namespace
