#include "view/text_layout.hpp"

#include "main/text/unicode_text.hpp"

namespace glimtra::view {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

char32_t value_of(const Utf8Char& c) { return c.value.value_or(REPLACEMENT); }

bool is_space_at(std::string_view text, std::size_t offset) {
    const Utf8Char c = decode_utf8_at(text, offset);
    return c.value && *c.value != '\n' && is_white_space(*c.value);
}

bool is_word_at(std::string_view text, std::size_t offset) {
    return !is_white_space(decode_utf8_at(text, offset));
}

}  // namespace

std::vector<TextLine> wrap_text(std::string_view text, float width, const Advance& advance) {
    std::vector<TextLine> lines;
    std::size_t begin = 0;
    float x = 0.0f;
    std::size_t break_at = 0;  // after the last run of spaces on this line, 0 when none
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Utf8Char c = decode_utf8_at(text, pos);
        if (c.value == U'\n') {
            lines.push_back({begin, pos, pos + 1});
            begin = pos + 1;
            pos = begin;
            x = 0.0f;
            break_at = 0;
            continue;
        }
        const bool space = c.value && is_white_space(*c.value);
        const float w = advance(value_of(c));
        if (space) {
            x += w;  // a space never wraps; it hangs at the line's end
            pos += c.length;
            if (pos < text.size() && !is_space_at(text, pos)) break_at = pos;
            continue;
        }
        if (x + w > width && pos > begin) {
            const std::size_t end = break_at > begin ? break_at : pos;
            lines.push_back({begin, end, end});
            begin = end;
            x = 0.0f;
            break_at = 0;
            pos = begin;
            continue;
        }
        x += w;
        pos += c.length;
    }
    lines.push_back({begin, text.size(), text.size()});
    return lines;
}

std::size_t line_of(const std::vector<TextLine>& lines, Caret caret) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        if (caret.offset < line.begin) continue;
        if (caret.offset < line.next) return i;
        if (caret.offset == line.end && line.wrapped() && caret.upstream) return i;
        if (i + 1 == lines.size()) return i;
    }
    return lines.empty() ? 0 : lines.size() - 1;
}

float caret_x(std::string_view text, const TextLine& line, std::size_t offset, const Advance& advance) {
    float x = 0.0f;
    for (std::size_t pos = line.begin; pos < offset && pos < line.end;) {
        const Utf8Char c = decode_utf8_at(text, pos);
        x += advance(value_of(c));
        pos += c.length;
    }
    return x;
}

Caret caret_at_x(std::string_view text, const TextLine& line, float x, const Advance& advance) {
    float left = 0.0f;
    for (std::size_t pos = line.begin; pos < line.end;) {
        const Utf8Char c = decode_utf8_at(text, pos);
        const float w = advance(value_of(c));
        if (x < left + w * 0.5f) return {pos, false};
        left += w;
        pos += c.length;
    }
    return {line.end, line.wrapped()};
}

std::size_t previous_char(std::string_view text, std::size_t offset) {
    if (offset == 0) return 0;
    for (std::size_t back = 2; back <= 4 && back <= offset; ++back) {
        if ((static_cast<unsigned char>(text[offset - back + 1]) & 0xC0) != 0x80) break;
        if (decode_utf8_at(text, offset - back).length == back) return offset - back;
    }
    return offset - 1;
}

std::size_t next_char(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return text.size();
    return offset + decode_utf8_at(text, offset).length;
}

std::size_t previous_word(std::string_view text, std::size_t offset) {
    while (offset > 0 && !is_word_at(text, previous_char(text, offset))) offset = previous_char(text, offset);
    while (offset > 0 && is_word_at(text, previous_char(text, offset))) offset = previous_char(text, offset);
    return offset;
}

std::size_t next_word(std::string_view text, std::size_t offset) {
    while (offset < text.size() && is_word_at(text, offset)) offset = next_char(text, offset);
    while (offset < text.size() && !is_word_at(text, offset)) offset = next_char(text, offset);
    return offset;
}

std::pair<std::size_t, std::size_t> word_around(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) offset = previous_char(text, text.size());
    if (text.empty()) return {0, 0};
    const bool word = is_word_at(text, offset);
    std::size_t first = offset;
    while (first > 0 && is_word_at(text, previous_char(text, first)) == word) first = previous_char(text, first);
    std::size_t second = offset;
    while (second < text.size() && is_word_at(text, second) == word) second = next_char(text, second);
    return {first, second};
}

}  // namespace glimtra::view
