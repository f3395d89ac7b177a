#pragma once

#include <imgui.h>

namespace glimtra::view {

// Text sizes that stand for the named text styles.
inline constexpr float SMALL_SIZE = 13.0f;
inline constexpr float BODY_SIZE = 16.0f;
inline constexpr float BUTTON_SIZE = 15.0f;
inline constexpr float HEADING_SIZE = 22.0f;
// The text fields' size, the one that also holds every character chats use.
inline constexpr float CHAT_SIZE = 17.0f;

// Bakes the embedded font at every size the interface uses into the current context's atlas,
// replacing what it held, and makes the body size the default. The glyphs are rasterized at
// `pixel_scale` physical pixels per point and drawn at their size in points, so text stays crisp
// on a scaled screen.
void load_fonts(float pixel_scale = 1.0f);

// The baked font of the given size in points, or the default font when that size was not baked.
ImFont* font(float size);

}  // namespace glimtra::view
