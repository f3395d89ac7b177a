#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace glimtra {

// One character of a UTF-8 text. A byte that does not start a well-formed sequence has no value
// and stands alone (length 1).
struct Utf8Char {
    std::optional<char32_t> value;
    std::size_t length;
};

Utf8Char decode_utf8_at(std::string_view text, std::size_t pos);

// Appends a Unicode scalar value as UTF-8.
void append_utf8(std::string& out, char32_t c);

// The Unicode White_Space and Alphabetic properties.
bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);

inline bool is_white_space(const Utf8Char& c) { return c.value && is_white_space(*c.value); }

// Line feed, carriage return, vertical tab, form feed, next line, line and paragraph separators.
bool is_line_break(char32_t c);

// True when `text` ends like a sentence: a sentence-ending mark (. ! ? 。 and the like) or an
// ellipsis, perhaps followed by closing quotes and brackets.
bool ends_sentence(std::string_view text);

// `text` with every occurrence of `from` replaced by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// True for an empty text or one of white space only; a malformed byte counts as content.
bool is_blank(std::string_view text);

}  // namespace glimtra
