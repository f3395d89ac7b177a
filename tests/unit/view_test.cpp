#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "view/text_layout.hpp"

namespace glimtra::view {
namespace {

// Every character one unit wide.
const Advance ONE = [](char32_t) { return 1.0f; };

std::string shown_lines(std::string_view text, float width) {
    std::string out;
    for (const TextLine& line : wrap_text(text, width, ONE)) {
        out += "[" + std::string(text.substr(line.begin, line.end - line.begin)) + "]";
    }
    return out;
}

TEST(WrapText, BreaksAfterSpacesAndKeepsTheTextWhole) {
    const struct {
        const char* text;
        float width;
        const char* lines;
    } cases[] = {
        {"", 10, "[]"},
        {"hello world", 20, "[hello world]"},
        {"hello world", 8, "[hello ][world]"},      // the space hangs at the end of its line
        {"hello   world", 8, "[hello   ][world]"},  // however many there are
        {"abcdefghij", 4, "[abcd][efgh][ij]"},      // a word wider than the line breaks inside
        {"one\ntwo", 20, "[one][two]"},
        {"one\n", 20, "[one][]"},
        {"a\n\nb", 20, "[a][][b]"},
        {"😀😀😀 x", 2, "[😀😀][😀 ][x]"},          // characters beyond U+FFFF are one character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown_lines(c.text, c.width), c.lines) << c.text;
        // Lines cover the text exactly: nothing added, nothing lost.
        std::string joined;
        for (const TextLine& line : wrap_text(c.text, c.width, ONE)) {
            joined += std::string(std::string_view(c.text).substr(line.begin, line.next - line.begin));
        }
        EXPECT_EQ(joined, c.text) << c.text;
    }
}

TEST(Caret, StepsOverWholeCharactersAndFindsItsLine) {
    const std::string text = "aé😀b";  // 1 + 2 + 4 + 1 bytes
    EXPECT_EQ(next_char(text, 0), 1u);
    EXPECT_EQ(next_char(text, 1), 3u);
    EXPECT_EQ(next_char(text, 3), 7u);
    EXPECT_EQ(previous_char(text, 7), 3u);
    EXPECT_EQ(previous_char(text, 3), 1u);
    EXPECT_EQ(previous_char(text, 1), 0u);

    const std::string words = "hello world";
    const auto lines = wrap_text(words, 8, ONE);  // [hello ][world]
    EXPECT_EQ(line_of(lines, {6, false}), 1u);    // where the wrap is: the start of the next line
    EXPECT_EQ(line_of(lines, {6, true}), 0u);     // or, after End, the end of the first
    EXPECT_EQ(caret_at_x(words, lines[1], 2.4f, ONE).offset, 8u);
    EXPECT_EQ(caret_at_x(words, lines[0], 50.0f, ONE).offset, 6u);
    EXPECT_EQ(caret_x(words, lines[1], 9, ONE), 3.0f);
    EXPECT_EQ(previous_word(words, 11), 6u);
    EXPECT_EQ(next_word(words, 0), 6u);
    EXPECT_EQ(word_around(words, 2), std::make_pair(std::size_t{0}, std::size_t{5}));
}

}  // namespace
}  // namespace glimtra::view
