#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "main/text/unicode_text.hpp"

namespace glimtra {
namespace {

TEST(UnicodeText, BlankMeansOnlyWhiteSpace) {
    struct Case {
        std::string_view text;
        bool blank;
    };
    const Case cases[] = {
        {"", true},
        {" \t\r\n\v\f", true},
        {"\u00A0\u2003\u3000\u2028\u202F\u205F\u1680\u0085", true},
        {"  a ", false},
        {"\n\u00A0x", false},
        {"\u200B", false},  // zero-width space is not white space
        {"ğ", false},
        {"\xE2\x80", false},  // a cut-off sequence is content
        {"\xFF", false},
        {"\xC2", false},
        {" . ", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_blank(c.text), c.blank) << '"' << c.text << '"';
    }
}

TEST(UnicodeText, DecodesWellFormedCharactersOnly) {
    EXPECT_EQ(decode_utf8_at("ğ", 0).value, U'ğ');
    EXPECT_EQ(decode_utf8_at("ğ", 0).length, 2u);
    EXPECT_EQ(decode_utf8_at("\xF0\x9F\x98\x80", 0).value, U'\U0001F600');
    for (std::string_view malformed : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE2\x82"}) {
        EXPECT_EQ(decode_utf8_at(malformed, 0).value, std::nullopt) << malformed.size();
        EXPECT_EQ(decode_utf8_at(malformed, 0).length, 1u);
    }
}

TEST(UnicodeText, ReplacesEveryOccurrence) {
    EXPECT_EQ(replace_all("＋  Paste image", "＋", "+"), "+  Paste image");
    EXPECT_EQ(replace_all("→a→→", "→", "›"), "›a››");
    EXPECT_EQ(replace_all("{0}{1}{0}", "{0}", "{1}"), "{1}{1}{1}") << "a replacement is not searched again";
    EXPECT_EQ(replace_all("no match", "→", "›"), "no match");
    EXPECT_EQ(replace_all("", "→", "›"), "");
    EXPECT_EQ(replace_all("abc", "", "x"), "abc");
}

TEST(UnicodeText, EncodesWhatItDecodes) {
    for (char32_t c : {U'\0', U'a', U'\u00FF', U'ğ', U'\u0800', U'\uFFFD', U'\U0001F600', U'\U0010FFFF'}) {
        std::string text;
        append_utf8(text, c);
        const Utf8Char decoded = decode_utf8_at(text, 0);
        EXPECT_EQ(decoded.value, c) << static_cast<unsigned>(c);
        EXPECT_EQ(decoded.length, text.size()) << static_cast<unsigned>(c);
    }
}

// The letters and spaces that text scoring and chunking rely on, including the six languages' own.
TEST(UnicodeText, CharacterProperties) {
    for (char32_t c : {U'a', U'Z', U'ğ', U'Ş', U'ı', U'İ', U'ß', U'ñ', U'ç', U'ã', U'è', U'\u00AA', U'\u0345',
                       U'\u2160', U'\u4E00', U'\U00020000'}) {
        EXPECT_TRUE(is_alphabetic(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'0', U'9', U'%', U'_', U'[', U'\u00B7', U'\u2014', U'\U0001F600', U'\u0660'}) {
        EXPECT_FALSE(is_alphabetic(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'\t', U'\n', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2007', U'\u202F', U'\u3000'}) {
        EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'\u200B', U'\u180E', U'\uFEFF', U'x'}) EXPECT_FALSE(is_white_space(c)) << static_cast<unsigned>(c);
}

}  // namespace
}  // namespace glimtra
