/*
 * Lays out UTF-8 text as byte ranges and maps carets to and from horizontal positions on them.
 * wrap_text produces the lines that line_of, caret_x and caret_at_x then read, so all of them need
 * the same text, and the same advance for positions to match the wrapping. Offsets move by whole
 * grapheme clusters.
 */
#include "view/text_layout.hpp"

#include "main/text/unicode_text.hpp"

namespace glimtra::view {
namespace {

// A line feed or a malformed byte does not count as a space here.
bool is_space_at(std::string_view text, std::size_t offset) {
    const Utf8Char c = decode_utf8_at(text, offset);
    return c.value && *c.value != '\n' && is_white_space(*c.value);
}

bool is_word_at(std::string_view text, std::size_t offset) {
    return !is_white_space(decode_utf8_at(text, offset));
}

// The grapheme cluster that starts at `offset`.
std::string_view cluster_at(std::string_view text, std::size_t offset) {
    return text.substr(offset, next_grapheme(text, offset) - offset);
}

}  // namespace

std::vector<TextLine> wrap_text(std::string_view text, float width, const Advance& advance) {
    std::vector<TextLine> lines;
    std::size_t begin = 0;
    float x = 0.0f;
    std::size_t break_at = 0;  // after the last run of spaces on this line, 0 when none
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::string_view cluster = cluster_at(text, pos);
        if (cluster.back() == '\n') {  // a line feed, or CR LF
            lines.push_back({begin, pos, pos + cluster.size()});
            begin = pos + cluster.size();
            pos = begin;
            x = 0.0f;
            break_at = 0;
            continue;
        }
        const bool space = is_white_space(decode_utf8_at(text, pos));
        const float w = advance(cluster);
        if (space) {
            x += w;  // a space never wraps; it hangs at the line's end
            pos += cluster.size();
            // Recorded only once the run of spaces has ended, so a wrap never splits the run.
            if (pos < text.size() && !is_space_at(text, pos)) break_at = pos;
            continue;
        }
        // The second test places a cluster wider than the whole line anyway; without it the loop
        // would not advance.
        if (x + w > width && pos > begin) {
            // With clusters 10 wide and a width of 50, "ab cdef" overflows at "e" with break_at 3:
            // the line is bytes 0 to 3, and "cdef" is measured again from 3.
            const std::size_t end = break_at > begin ? break_at : pos;
            lines.push_back({begin, end, end});
            begin = end;
            x = 0.0f;
            break_at = 0;
            pos = begin;
            continue;
        }
        x += w;
        pos += cluster.size();
    }
    // Also gives the one empty line for empty text.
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
        const std::string_view cluster = cluster_at(text, pos);
        x += advance(cluster);
        pos += cluster.size();
    }
    return x;
}

Caret caret_at_x(std::string_view text, const TextLine& line, float x, const Advance& advance) {
    float left = 0.0f;
    for (std::size_t pos = line.begin; pos < line.end;) {
        const std::string_view cluster = cluster_at(text, pos);
        const float w = advance(cluster);
        // The nearer edge wins: with clusters 10 wide, x = 14 gives the caret after the first, 16
        // after the second.
        if (x < left + w * 0.5f) return {pos, false};
        left += w;
        pos += cluster.size();
    }
    // Upstream keeps the caret on this line, since the same offset also starts the next one.
    return {line.end, line.wrapped()};
}

// Skips white space backwards, then the word before it: from the end of "ab cd " it lands on 3.
std::size_t previous_word(std::string_view text, std::size_t offset) {
    while (offset > 0 && !is_word_at(text, previous_grapheme(text, offset))) offset = previous_grapheme(text, offset);
    while (offset > 0 && is_word_at(text, previous_grapheme(text, offset))) offset = previous_grapheme(text, offset);
    return offset;
}

// Stops at the start of the following word, or at the end of the text.
std::size_t next_word(std::string_view text, std::size_t offset) {
    while (offset < text.size() && is_word_at(text, offset)) offset = next_grapheme(text, offset);
    while (offset < text.size() && !is_word_at(text, offset)) offset = next_grapheme(text, offset);
    return offset;
}

}  // namespace glimtra::view
