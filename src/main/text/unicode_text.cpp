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

bool is_line_break(char32_t c) {
    return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool ends_sentence(std::string_view text) {
    const uc_general_category_t closing =
        uc_general_category_or(UC_CLOSE_PUNCTUATION, UC_FINAL_QUOTE_PUNCTUATION);
    const auto* begin = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::uint8_t* end = begin + text.size();
    while (end > begin) {
        ucs4_t c = 0;
        const std::uint8_t* previous = u8_prev(&c, end, begin);
        if (previous == nullptr) return false;
        if (uc_is_property_sentence_terminal(c) || c == 0x2026) return true;
        if (c != '"' && c != '\'' && !uc_is_general_category(c, closing)) return false;
        end = previous;
    }
    return false;
}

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
