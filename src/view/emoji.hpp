#pragma once

// Emoji pictures for chat text (see chat_text.hpp). The toolkit version we build on keeps 16-bit
// characters in its font atlas and draws one glyph per character, so emoji cannot go through it:
// each emoji sequence is drawn from the colour emoji font into a corner of the atlas that
// load_fonts reserves, when it is first shown, and drawn from there as a picture.

#include <string_view>

#include <imgui.h>

namespace glimtra::view::emoji {

// Reserves the corner in the current context's atlas before it is built, and forgets the pictures
// of the atlas before. The pictures have `pixel_scale` pixels per point.
void reserve(ImFontAtlas& atlas, float pixel_scale);

// The width of an emoji sequence in text of `size` points.
float advance(float size);

// Draws the emoji sequence `cluster` at `pos` (the top left of its place in a line of `size`
// points): its colour picture, or, without the colour emoji font or when the font lacks the
// sequence, one box in `box_colour`. The picture takes the opacity of `text_colour`, so that it
// is as faint as the text around it.
void draw(ImDrawList* draw_list, ImVec2 pos, float size, std::string_view cluster, ImU32 text_colour,
          ImU32 box_colour);

// One box in place of a character the fonts cannot draw, `width` wide, in a line of `size` points.
void draw_box(ImDrawList* draw_list, ImVec2 pos, float width, float size, ImU32 colour);

}  // namespace glimtra::view::emoji
