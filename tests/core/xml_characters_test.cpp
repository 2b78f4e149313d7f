#include "core/xml_characters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string fffd = "\xEF\xBF\xBD";

TEST(XmlCharacters, ReplaceEachByteOrCharacterThatXmlCannotCarry) {
    const struct {
        const char* what;
        std::string text, carried;
    } rows[] = {
        {"markup and ascii", "<a b=\"c\">d&amp;</a>\x7F", "<a b=\"c\">d&amp;</a>\x7F"},
        {"tab, line feed, return", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"controls",
         std::string("a\x01"
                     "b\x1B[0m\x00z",
                     9),
         "a" + fffd + "b" + fffd + "[0m" + fffd + "z"},
        {"two, three, four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\xC2\x85",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\xC2\x85"},
        {"stray continuation",
         "a\x80"
         "b",
         "a" + fffd + "b"},
        {"cut short at the end", "a\xE2\x82", "a" + fffd + fffd},
        {"cut short by ascii",
         "\xF0\x9F"
         "a",
         fffd + fffd + "a"},
        {"overlong", "\xC0\xAF\xE0\x80\xAF", fffd + fffd + fffd + fffd + fffd},
        {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"past U+10FFFF", "\xF4\x90\x80\x80\xF5", fffd + fffd + fffd + fffd + fffd},
        {"latin-1 name", "caf\xE9.txt", "caf" + fffd + ".txt"},
        {"U+FFFE and U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", fffd + fffd},
        {"empty", "", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(replace_non_xml_characters(row.text), row.carried) << row.what;
    }
}

// Long ASCII texts are passed over many bytes at a time: a byte to replace is found wherever it
// stands among them, and a text that holds none is carriable as it is.
TEST(XmlCharacters, FindWhatToReplaceAtEveryPlaceOfALongText) {
    const std::string plain = "abcdefghijklmnopqrstu ~\x7F";
    EXPECT_TRUE(is_xml_carriable(plain));
    EXPECT_TRUE(is_xml_carriable(""));
    for (const std::string& stray :
         {std::string(1, '\0'), std::string("\x1F"), std::string("\x80"), std::string("\xFF")}) {
        for (std::size_t at = 0; at <= plain.size(); ++at) {
            const std::string text = plain.substr(0, at) + stray + plain.substr(at);
            EXPECT_FALSE(is_xml_carriable(text)) << at;
            EXPECT_EQ(replace_non_xml_characters(text),
                      plain.substr(0, at) + fffd + plain.substr(at))
                << at;
        }
    }
    for (const char* kept : {"\t", "\n", "\r", "\xC3\xA9"}) {
        const std::string text = plain + kept + plain;
        EXPECT_TRUE(is_xml_carriable(text)) << kept;
        EXPECT_EQ(replace_non_xml_characters(text), text) << kept;
    }
}

TEST(XmlCharacters, TellWhichTextsAreNamesWithoutPrefix) {
    for (const char* name :
         {"a", "_x_y-1.2", "Caf\u00E9", "d\u00B7\u0301", "\u540D", "\U00010000"}) {
        EXPECT_TRUE(is_xml_ncname(name)) << name;
    }
    // Names with a colon are XML names, but a namespace-aware reader refuses an unbound prefix.
    for (const char* text :
         {"", "9a", "-a", ".a", "a b", "a\"", "a/", "a\u00D7", "\u00B7a", "a\xFF", "a\u2000",
          "\u0301", "zz:top", ":x", "a:b:c", "xmlns:a", "x:"}) {
        EXPECT_FALSE(is_xml_ncname(text)) << text;
    }
}

TEST(XmlCharacters, ReplaceWhatIsNoUtf8ButKeepControlsForJson) {
    const struct {
        const char* what;
        std::string text, carried;
    } rows[] = {
        {"controls kept", std::string("a\x01\x1b\x00\t", 5), std::string("a\x01\x1b\x00\t", 5)},
        {"latin-1 name", "caf\xE9", "caf" + fffd},
        {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"overlong", "\xC0\xAF", fffd + fffd},
        {"U+FFFE and U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", fffd + fffd},
        {"well-formed", "\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(replace_non_utf8(row.text), row.carried) << row.what;
    }
}

}  // namespace
