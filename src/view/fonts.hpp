#pragma once

#include <imgui.h>

namespace glimtra::view {

// Text sizes that stand for the named text styles.
inline constexpr float SMALL_SIZE = 13.0f;
inline constexpr float BODY_SIZE = 16.0f;
inline constexpr float BUTTON_SIZE = 15.0f;
inline constexpr float HEADING_SIZE = 22.0f;

// Bakes the embedded font at every size the interface uses into the current context's atlas and
// makes the body size the default.
void load_fonts();

// The baked font of the given size, or the default font when that size was not baked.
ImFont* font(float size);

}  // namespace glimtra::view
