#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace glimtra {

// One character of a UTF-8 text. A byte that does not start a well-formed sequence has no value
// and stands alone (length 1).
struct Utf8Char {
    std::optional<char32_t> value;
    std::size_t length;
};

Utf8Char decode_utf8_at(std::string_view text, std::size_t pos);

// The Unicode White_Space property.
constexpr bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

inline bool is_white_space(const Utf8Char& c) { return c.value && is_white_space(*c.value); }

// True for an empty text or one of white space only; a malformed byte counts as content.
bool is_blank(std::string_view text);

}  // namespace glimtra
