#pragma once

#include <cstdint>

#include <imgui.h>

namespace glimtra::view {

// An 8-bit sRGB colour with straight alpha.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

inline ImVec4 to_vec4(Rgba c) {
    return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// The colour for the draw list, dimmed like every widget inside a disabled area.
inline ImU32 to_u32(Rgba c) { return ImGui::GetColorU32(to_vec4(c)); }

namespace palette {
inline constexpr Rgba TEXT{240, 245, 252};
inline constexpr Rgba SECONDARY_TEXT{176, 192, 211};
inline constexpr Rgba ACCENT{115, 219, 202};
inline constexpr Rgba BOX_FILL{14, 24, 38};  // also the label of primary buttons
inline constexpr Rgba BORDER{54, 72, 96};
inline constexpr Rgba SECONDARY_FILL{36, 52, 73};
inline constexpr Rgba BADGE{29, 64, 65};
inline constexpr Rgba ACTIVE_MODE_FILL{28, 56, 65};
inline constexpr Rgba ACTIVE_MODE_BORDER{70, 130, 130};
inline constexpr Rgba INACTIVE_MODE_FILL{23, 34, 50};
inline constexpr Rgba CARD_FILL{23, 35, 52, 250};
inline constexpr Rgba SETTINGS_FILL{25, 38, 56};
inline constexpr Rgba SLIDER_RAIL{97, 122, 149};
inline constexpr Rgba PANEL_BACKGROUND{14, 22, 35};
inline constexpr Rgba STATUS_BAR{15, 24, 38, 248};
inline constexpr Rgba ERROR_DOT{255, 178, 135};
inline constexpr Rgba WIDGET_FILL{28, 41, 59};
inline constexpr Rgba WIDGET_WEAK_FILL{39, 55, 75};
inline constexpr Rgba HOVER_FILL{42, 68, 85};
inline constexpr Rgba SELECTION{36, 88, 86};
inline constexpr Rgba TRANSPARENT{0, 0, 0, 0};
}  // namespace palette

// Minimum height of a row of vertically centred items.
inline constexpr float ROW_HEIGHT = 36.0f;

// The dark style with this program's colours and spacing, stored in the current context.
void apply_theme();

}  // namespace glimtra::view
