/*
 * Converts between the clipboard's UTF-16 and the program's UTF-8. Each direction walks its input
 * once, joining or splitting surrogate pairs, translating line breaks and putting U+FFFD for what
 * is malformed; incoming text then passes through clean_utf8.
 */
#include "platform/win32/clipboard_text.hpp"

#include <cstdint>

#include "main/text/unicode_text.hpp"

namespace glimtra {
namespace {

bool is_high_surrogate(std::uint32_t unit) { return unit >= 0xd800 && unit <= 0xdbff; }
bool is_low_surrogate(std::uint32_t unit) { return unit >= 0xdc00 && unit <= 0xdfff; }

}  // namespace

std::string text_from_clipboard(std::span<const wchar_t> units) {
    std::string text;
    text.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = static_cast<std::uint16_t>(units[i]);
        // Zero at the end of the buffer is neither a line feed nor a low surrogate, so the last
        // unit needs no special case.
        const std::uint32_t next = i + 1 < units.size() ? static_cast<std::uint16_t>(units[i + 1]) : 0;
        if (c == '\r' && next == '\n') continue;
        if (is_high_surrogate(c) && is_low_surrogate(next)) {
            // 0xd83d 0xde00 gives 0x10000 + (0x3d << 10) + 0x200 = 0x1f600; the extra step of `i`
            // skips the second half.
            c = 0x10000 + ((c - 0xd800) << 10) + (next - 0xdc00);
            ++i;
        } else if (is_high_surrogate(c) || is_low_surrogate(c)) {
            c = 0xfffd;
        }
        append_utf8(text, c);
    }
    return clean_utf8(text);
}

std::wstring text_for_clipboard(std::string_view text) {
    std::wstring units;
    units.reserve(text.size() + text.size() / 16);
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = decode_utf8_at(text, at);
        at += c.length;
        const char32_t value = c.value.value_or(0xfffd);
        if (value == 0) continue;
        // A line feed that already follows a CR gets no second one.
        if (value == '\n' && (units.empty() || units.back() != L'\r')) units += L'\r';
        if (value >= 0x10000) {
            units += static_cast<wchar_t>(0xd800 + ((value - 0x10000) >> 10));
            units += static_cast<wchar_t>(0xdc00 + ((value - 0x10000) & 0x3ff));
        } else {
            units += static_cast<wchar_t>(value);
        }
    }
    return units;
}

}  // namespace glimtra
