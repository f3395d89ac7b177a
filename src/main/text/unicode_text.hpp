#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glimtra {

// One character of a UTF-8 text. A byte that does not start a well-formed sequence has no value
// and stands alone (length 1).
struct Utf8Char {
    std::optional<char32_t> value;
    std::size_t length;
};

Utf8Char decode_utf8_at(std::string_view text, std::size_t pos);

// True for well-formed UTF-8 (no overlong forms, surrogates or values beyond U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Where the character (or malformed byte) that ends at `offset` starts; `offset` > 0.
std::size_t previous_char(std::string_view text, std::size_t offset);

// Appends a Unicode scalar value as UTF-8.
void append_utf8(std::string& out, char32_t c);

// The Unicode White_Space and Alphabetic properties.
bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);
// The Unicode Uppercase property.
bool is_uppercase(char32_t c);

inline bool is_white_space(const Utf8Char& c) { return c.value && is_white_space(*c.value); }

// Line feed, carriage return, vertical tab, form feed, next line, line and paragraph separators.
bool is_line_break(char32_t c);

// True when `text` ends like a sentence: a sentence-ending mark (. ! ? 。 and the like) or an
// ellipsis, perhaps followed by closing quotes and brackets.
bool ends_sentence(std::string_view text);

// Steps over one extended grapheme cluster (what a reader sees as one character: a letter with
// its accents, an emoji with its modifiers and joined parts, a flag, CR LF). From the text's ends
// they stay where they are; a malformed byte is a cluster of its own.
std::size_t next_grapheme(std::string_view text, std::size_t offset);
std::size_t previous_grapheme(std::string_view text, std::size_t offset);

// The piece of text between the Unicode word boundaries around `offset`, as [first, second): a
// word without the punctuation beside it, a punctuation mark, a run of spaces. Empty only for an
// empty text; at the end of the text, the piece before it.
std::pair<std::size_t, std::size_t> word_segment(std::string_view text, std::size_t offset);

// True for a grapheme cluster shown as an emoji picture: a character drawn as emoji by default, a
// flag, or a character that may be emoji followed by U+FE0F, a keycap mark, a skin tone or a
// joined pictograph. U+FE0E after the first character asks for the plain text form instead.
bool is_emoji_cluster(std::string_view cluster);

// Characters never drawn on their own (Default_Ignorable_Code_Point): joiners, variation
// selectors, tag characters, direction marks, the soft hyphen.
bool is_invisible(char32_t c);

// `text` with every occurrence of `from` replaced by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// True for an empty text or one of white space only; a malformed byte counts as content.
bool is_blank(std::string_view text);
// `text` without the white space at either end.
std::string_view trim_white_space(std::string_view text);
// The lines of `text` (split at '\n') that hold more than white space, without the white space
// around them.
std::vector<std::string_view> non_blank_lines(std::string_view text);

// `text` on one line, for chats that send a message at its first line break: every run of white
// space that holds a line break becomes one space, and such runs at the start or end go.
std::string one_line(std::string_view text);

// Well-formed UTF-8 for any bytes from outside: each malformed byte becomes U+FFFD. No NUL is
// kept (passed on as a C string, a NUL would end the text there): NULs at either end go, and
// each run of them between other characters becomes one space, which keeps the words apart.
std::string clean_utf8(std::string_view text);

// The number of characters; a malformed byte counts as one.
std::size_t count_chars(std::string_view text);
// The longest start of `text` with at most `count` characters.
std::string_view first_chars(std::string_view text, std::size_t count);

}  // namespace glimtra
