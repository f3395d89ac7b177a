#pragma once

#include "main/screen/screen_image.hpp"

namespace glimtra {

// Smallest and largest sides of what a text cursor draws, in pixels: a character cell of a chat's
// text (8 to 60 pixels high, 4 to 40 wide).
inline constexpr std::uint32_t CURSOR_MIN_HEIGHT = 8;
inline constexpr std::uint32_t CURSOR_MAX_HEIGHT = 60;
inline constexpr std::uint32_t CURSOR_MIN_WIDTH = 4;
inline constexpr std::uint32_t CURSOR_MAX_WIDTH = 40;

// Paints over, in the picture's commonest colour, what a terminal's text cursor draws below the
// newest line of a chat: a block of one colour of a character cell's size, filled (the focused
// cursor) or its outline only (unfocused), shaped like a cell (its width from 0.35 to 1 times its
// height), with nothing of its colour touching it. Tesseract takes
// such a block for part of the line above it and loses the characters over it (a speaker's name).
// Letters are never such blocks: their strokes are narrower, and the same colour touches them
// within a word. Answers how many were painted over.
int erase_cursor_blocks(ScreenImage& image);

}  // namespace glimtra
