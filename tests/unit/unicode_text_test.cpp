#include <gtest/gtest.h>

#include <string_view>

#include "unicode_text.hpp"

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

}  // namespace
}  // namespace glimtra
