#pragma once

// Where a UTF-8 text breaks into lines at a given width, and how a caret moves through it. The
// text itself is never changed: lines are byte ranges of it, so what is shown wrapped is still
// copied, sent and kept exactly as it was typed.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace glimtra::view {

// The width of one grapheme cluster (a letter with its accents, a whole emoji sequence, a lone
// malformed byte) as drawn.
using Advance = std::function<float(std::string_view cluster)>;

struct TextLine {
    std::size_t begin = 0;
    std::size_t end = 0;   // the line break, or where the next line starts when wrapped
    std::size_t next = 0;  // the start of the next line
    bool wrapped() const { return end == next && end != begin; }
};

// Breaks `text` at its line breaks and, where a line is wider than `width`, after the white
// space before the word that does not fit (within a word only when the word alone is too
// wide). Spaces at a wrap stay at the end of their line and take no room. Always one line at
// least; a text ending in a line break ends with an empty line.
std::vector<TextLine> wrap_text(std::string_view text, float width, const Advance& advance);

// A caret position in the laid-out text. `upstream` tells, for a position where a wrapped line
// ends and the next begins, that the caret stands at the end of the first.
struct Caret {
    std::size_t offset = 0;
    bool upstream = false;
};

std::size_t line_of(const std::vector<TextLine>& lines, Caret caret);

// The caret's distance from its line's left edge.
float caret_x(std::string_view text, const TextLine& line, std::size_t offset, const Advance& advance);

// The caret position on `line` nearest to `x`, always between two grapheme clusters.
Caret caret_at_x(std::string_view text, const TextLine& line, float x, const Advance& advance);

// Word steps for Ctrl + arrows: a word ends at white space; a step never lands inside a grapheme
// cluster. (Single steps are next_grapheme and previous_grapheme.)
std::size_t previous_word(std::string_view text, std::size_t offset);
std::size_t next_word(std::string_view text, std::size_t offset);

}  // namespace glimtra::view
