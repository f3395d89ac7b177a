/*
 * Checks the UTF-8 helpers from the bottom up: decoding and encoding single characters, then
 * cleaning, counting, joining lines and classifying characters, then stepping by grapheme cluster,
 * finding words and recognising emoji. Offsets and lengths are in bytes, while count_chars and
 * first_chars work in characters. A malformed byte is handled as a unit of its own, which lets
 * loops over arbitrary input move forward. Most tests run a table of inputs and print the failing
 * input or code point. Grapheme stepping is run in both directions over the same text, and the two
 * must agree.
 */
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
    // Empty text is blank because it has no character that is not white space. A broken sequence
    // makes the text non-blank, so such input is not mistaken for nothing.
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
    // In order: an overlong form, a surrogate, a value above U+10FFFF, a lone continuation byte
    // and a sequence cut short. A decoder that only looked at the lead byte's bit pattern would
    // let the first three through.
    for (std::string_view malformed : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE2\x82"}) {
        EXPECT_EQ(decode_utf8_at(malformed, 0).value, std::nullopt) << malformed.size();
        // A length of one rather than zero lets a caller step past the bad byte and try again at
        // the next.
        EXPECT_EQ(decode_utf8_at(malformed, 0).length, 1u);
    }
}

TEST(UnicodeText, ReplacesEveryOccurrence) {
    EXPECT_EQ(replace_all("＋  Paste image", "＋", "+"), "+  Paste image");
    EXPECT_EQ(replace_all("→a→→", "→", "›"), "›a››");
    // The first {0} becomes {1}, which now looks like the second placeholder, but scanning goes on
    // after the inserted text.
    EXPECT_EQ(replace_all("{0}{1}{0}", "{0}", "{1}"), "{1}{1}{1}") << "a replacement is not searched again";
    EXPECT_EQ(replace_all("no match", "→", "›"), "no match");
    EXPECT_EQ(replace_all("", "→", "›"), "");
    // An empty pattern matches at every position without using up any text, so it is treated as no
    // match.
    EXPECT_EQ(replace_all("abc", "", "x"), "abc");
}

TEST(UnicodeText, OneLineJoinsLinesWithSingleSpaces) {
    struct Case {
        const char* text;
        const char* joined;
    };
    // A run of line breaks, together with the spaces touching it, turns into one space, or into
    // nothing at either end of the text. Spaces and tabs away from a break are left alone, so this
    // does not collapse white space in general. The \xFF byte passes through, since repairing text
    // is left to clean_utf8.
    const Case cases[] = {
        {"no break", "no break"},
        {"two\nlines", "two lines"},
        {"windows\r\nbreak", "windows break"},
        {"blank\n\n\nlines between", "blank lines between"},
        {"spaces  around \n  a break", "spaces  around a break"},
        {"\n\nleading and trailing\n \n", "leading and trailing"},
        {"kept  inner\tspaces", "kept  inner\tspaces"},
        {"line\u2028separator\u2029paragraph\u0085next", "line separator paragraph next"},
        {"vertical\vtab\fform feed", "vertical tab form feed"},
        {"ğış\n😀 \xFF\nend", "ğış 😀 \xFF end"},
        {"\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(one_line(c.text), c.joined) << '"' << c.text << '"';
}

TEST(UnicodeText, EncodesWhatItDecodes) {
    // The values cover all four encoded lengths, including U+0800, the first to need three bytes,
    // and U+10FFFF, the last valid one. U+FFFD has to come back as a value, so that a real
    // replacement character is told apart from a malformed byte, which has none.
    for (char32_t c : {U'\0', U'a', U'\u00FF', U'ğ', U'\u0800', U'\uFFFD', U'\U0001F600', U'\U0010FFFF'}) {
        std::string text;
        append_utf8(text, c);
        const Utf8Char decoded = decode_utf8_at(text, 0);
        EXPECT_EQ(decoded.value, c) << static_cast<unsigned>(c);
        EXPECT_EQ(decoded.length, text.size()) << static_cast<unsigned>(c);
    }
}

// Text from outside (the clipboard, the service) comes in well-formed and whole.
TEST(UnicodeText, CleansMalformedBytesAndNul) {
    using namespace std::string_literals;
    // The fields are std::string and the inputs with NULs use the s suffix, because a plain
    // literal converted from a pointer would end at its first NUL.
    struct Case {
        std::string text;
        std::string clean;
    };
    // Every malformed byte gets a U+FFFD of its own, so a two-byte fragment gives two and a
    // three-byte surrogate gives three.
    const Case cases[] = {
        {"plain ğ 😀", "plain ğ 😀"},
        {"nul\0in\0the middle"s, "nul in the middle"},  // NULs keep the words apart
        {"\0\0a\0\0\0b\0"s, "a b"},                       // a run is one space; none at the ends
        {"\xFF\xFEhi", "\uFFFD\uFFFDhi"},
        {"cut \xE2\x82", "cut \uFFFD\uFFFD"},
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate's bytes
    };
    for (const Case& c : cases) EXPECT_EQ(clean_utf8(c.text), c.clean) << c.text;
}

TEST(UnicodeText, CountsAndCutsWholeCharacters) {
    EXPECT_EQ(count_chars(""), 0u);
    // Five characters in ten bytes: 1 + 2 + 2 + 4, plus one for the malformed byte, which counts
    // as a character.
    EXPECT_EQ(count_chars("aığ😀\xFF"), 5u);
    EXPECT_EQ(first_chars("aığ😀", 0), "");
    // Three characters here are five bytes, so cutting by bytes would split ğ. A count beyond the
    // end returns the whole text.
    EXPECT_EQ(first_chars("aığ😀", 3), "aığ");
    EXPECT_EQ(first_chars("aığ😀", 4), "aığ😀");
    EXPECT_EQ(first_chars("aığ😀", 9), "aığ😀");
}

// The letters and spaces that text scoring and chunking rely on, including the six languages' own.
TEST(UnicodeText, CharacterProperties) {
    // The set is wider than letters proper: U+0345 is a combining mark and U+2160 a Roman numeral,
    // yet both have Unicode's Alphabetic property.
    for (char32_t c : {U'a', U'Z', U'ğ', U'Ş', U'ı', U'İ', U'ß', U'ñ', U'ç', U'ã', U'è', U'\u00AA', U'\u0345',
                       U'\u2160', U'\u4E00', U'\U00020000'}) {
        EXPECT_TRUE(is_alphabetic(c)) << static_cast<unsigned>(c);
    }
    // '[' comes directly after 'Z' in ASCII and catches a range check that is one too wide. U+0660
    // is a digit outside ASCII.
    for (char32_t c : {U'0', U'9', U'%', U'_', U'[', U'\u00B7', U'\u2014', U'\U0001F600', U'\u0660'}) {
        EXPECT_FALSE(is_alphabetic(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'\t', U'\n', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2007', U'\u202F', U'\u3000'}) {
        EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
    }
    // These draw nothing or were once classed as spaces, but they lack the White_Space property,
    // so text is not cut at them.
    for (char32_t c : {U'\u200B', U'\u180E', U'\uFEFF', U'x'}) EXPECT_FALSE(is_white_space(c)) << static_cast<unsigned>(c);
}

}  // namespace
}  // namespace glimtra

namespace glimtra {
namespace {

// The clusters of `text` found by stepping forward, and the same found stepping back, joined by "|".
std::pair<std::string, std::string> clusters_both_ways(std::string_view text) {
    std::string forward;
    // Ends only if next_grapheme returns an offset beyond pos, so a step that made no progress
    // would hang here rather than fail.
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t next = next_grapheme(text, pos);
        forward += (pos ? "|" : "") + std::string(text.substr(pos, next - pos));
        pos = next;
    }
    std::string backward;
    for (std::size_t pos = text.size(); pos > 0;) {
        const std::size_t previous = previous_grapheme(text, pos);
        // Clusters are found last to first and put in front, so the bar goes after each one except
        // the final cluster of the text. The result then has the same form as the forward string.
        backward = std::string(text.substr(previous, pos - previous)) + (pos < text.size() ? "|" : "") + backward;
        pos = previous;
    }
    return {forward, backward};
}

TEST(UnicodeText, StepsByGraphemeCluster) {
    // Five regional indicators in a row must pair up from the start of the run as 2, 2 and 1.
    // Going backward, the last one stands alone only because the whole run is taken into account;
    // pairing from the end would give a different split. The accent after \xff likewise stays
    // separate, as a malformed byte is no base for it.
    const std::pair<const char*, const char*> cases[] = {
        {"cafe\u0301!", "c|a|f|e\u0301|!"},                                // combining accent
        {"I\u0307stanbul", "I\u0307|s|t|a|n|b|u|l"},                       // Turkish İ written with a dot above
        {"\U0001F44D\U0001F3FD.", "\U0001F44D\U0001F3FD|."},               // skin tone
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467 ", "\U0001F468\u200D\U0001F469\u200D\U0001F467| "},
        {"\U0001F1F9\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1F9", "\U0001F1F9\U0001F1F7|\U0001F1E9\U0001F1EA|\U0001F1F9"},
        {"\u2764\uFE0F\u2605", "\u2764\uFE0F|\u2605"},                     // variation selector
        {"1\uFE0F\u20E3x", "1\uFE0F\u20E3|x"},                             // keycap
        {"a\r\nb\n\n", "a|\r\n|b|\n|\n"},
        {"a\u200D\U0001F600", "a\u200D|\U0001F600"},                       // a joiner joins pictographs only
        {"\xff\xcc\x81\xe2\x80", "\xff|\xcc\x81|\xe2|\x80"},               // malformed bytes stand alone
        {"\u1100\u1161\u11A8!", "\u1100\u1161\u11A8|!"},                   // Hangul syllable from jamo
    };
    for (const auto& [text, clusters] : cases) {
        const auto [forward, backward] = clusters_both_ways(text);
        EXPECT_EQ(forward, clusters) << text;
        EXPECT_EQ(backward, clusters) << text;
    }
    // At either end of the text the offset stays where it is instead of running out of range.
    EXPECT_EQ(next_grapheme("ab", 2), 2u);
    EXPECT_EQ(previous_grapheme("ab", 0), 0u);
}

TEST(UnicodeText, FindsTheWordAroundAnOffset) {
    const std::string_view text = "TEAM, (READY?) don't \U0001F44D\U0001F3FD go\nnext";
    const auto word_at = [&](std::size_t offset) {
        // The segment is a half-open byte range, so its length is the difference of the two
        // offsets.
        const auto [first, second] = word_segment(text, offset);
        return std::string(text.substr(first, second - first));
    };
    // Offsets inside a word give the whole word: 9 is the A of READY, found without its bracket or
    // question mark. Punctuation is a segment of its own, except for the apostrophe inside
    // "don't".
    EXPECT_EQ(word_at(1), "TEAM");
    EXPECT_EQ(word_at(4), ",");
    EXPECT_EQ(word_at(9), "READY");
    EXPECT_EQ(word_at(13), ")");
    EXPECT_EQ(word_at(17), "don't");
    EXPECT_EQ(word_at(text.find("go") + 1), "go");
    EXPECT_EQ(word_at(text.find('\n')), "go");  // the end of a line: the word before it
    // An offset equal to the text's size is valid and gives the last word.
    EXPECT_EQ(word_at(text.size()), "next");
    EXPECT_EQ(word_segment("", 0), std::make_pair(std::size_t{0}, std::size_t{0}));
}

}  // namespace
}  // namespace glimtra

namespace glimtra {
namespace {

TEST(UnicodeText, TellsEmojiFromTextSymbols) {
    // A lone regional indicator and a lone skin tone count as emoji. The heart and the digit 1 do
    // so only through what follows them, the variation selector U+FE0F, with U+20E3 added for the
    // keycap.
    for (const char* emoji : {"\U0001F600", "\U0001F44D\U0001F3FD", "\U0001F468\u200D\U0001F469\u200D\U0001F467",
                              "\U0001F1F9\U0001F1F7", "\U0001F1F9", "\u2764\uFE0F", "1\uFE0F\u20E3", "\u261D\U0001F3FD",
                              "\U0001F3FD"}) {
        EXPECT_TRUE(is_emoji_cluster(emoji)) << emoji;
    }
    // U+231A is drawn as an emoji by default, but U+FE0E after it asks for text style and wins. A
    // joiner by itself, an empty cluster and a malformed byte are not emoji either.
    for (const char* text : {"\u2665", "\u2605", "\u2713", "\u2122", "1", "e\u0301", "\u231A\uFE0E", "\u200D", "", "\xff"}) {
        EXPECT_FALSE(is_emoji_cluster(text)) << text;
    }
    for (char32_t c : {U'\u200D', U'\u200C', U'\uFE0F', U'\uFE0E', U'\U000E0067', U'\u00AD', U'\u200F'}) {
        EXPECT_TRUE(is_invisible(c)) << static_cast<unsigned>(c);
    }
    // A combining accent and a skin tone modify their neighbour yet leave visible marks, and a
    // space takes up width, so none of them is invisible.
    for (char32_t c : {U'\u0301', U'\U0001F3FD', U'a', U' '}) EXPECT_FALSE(is_invisible(c)) << static_cast<unsigned>(c);
}

}  // namespace
}  // namespace glimtra
