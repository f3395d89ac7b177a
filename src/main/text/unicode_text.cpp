#include "main/text/unicode_text.hpp"

#include <unictype.h>
#include <unistr.h>

namespace glimtra {

Utf8Char decode_utf8_at(std::string_view text, std::size_t pos) {
    ucs4_t value = 0;
    const int length =
        u8_mbtoucr(&value, reinterpret_cast<const std::uint8_t*>(text.data()) + pos, text.size() - pos);
    if (length <= 0) return {std::nullopt, 1};
    return {value, static_cast<std::size_t>(length)};
}

void append_utf8(std::string& out, char32_t c) {
    std::uint8_t bytes[6];
    const int length = u8_uctomb(bytes, c, sizeof bytes);
    if (length > 0) out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

bool is_white_space(char32_t c) { return uc_is_property_white_space(c); }

bool is_alphabetic(char32_t c) { return uc_is_property_alphabetic(c); }

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string result;
    std::size_t pos = 0;
    for (std::size_t found = text.find(from); found != std::string_view::npos; found = text.find(from, pos)) {
        result.append(text.substr(pos, found - pos));
        result.append(to);
        pos = found + from.size();
    }
    result.append(text.substr(pos));
    return result;
}

bool is_blank(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char c = decode_utf8_at(text, pos);
        if (!is_white_space(c)) return false;
        pos += c.length;
    }
    return true;
}

}  // namespace glimtra
