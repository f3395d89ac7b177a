#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include <imgui.h>

namespace glimtra::view {

// Every size, in points, at which the interface draws text, by what it is drawn for. The font
// atlas bakes exactly these sizes (BAKED_TEXT_SIZES), so no text falls back to another size.
struct TextSizes {
    float body = 16.0f;  // the default font
    // The text fields' size, the one that also holds every character chats use.
    float chat = 17.0f;
    float button = 15.0f;
    float menu = 16.0f;
    float badge_letter = 22.0f;
    float title = 21.0f;
    float version = 12.0f;
    float mode_label = 16.0f;
    float language_label = 13.0f;  // over the language menus
    float swap_arrow = 23.0f;
    float output_heading = 15.0f;
    float key_hint = 12.0f;
    float message_heading = 15.0f;
    float image_hint = 17.0f;
    float capture_hint = 13.0f;
    float recognized_header = 14.0f;
    float interface_language_label = 13.0f;
    float privacy = 13.0f;
    float translation = 16.0f;  // the conversation's lines
    float original = 13.0f;
    float own_mark = 12.0f;
    float status_message = 14.0f;
    float status_note = 13.0f;
};
inline constexpr TextSizes TEXT_SIZE{};

// Every size of TextSizes, ascending. The binding names each member, so that a member added above
// and not here fails to compile.
constexpr auto all_text_sizes() {
    const auto [body, chat, button, menu, badge_letter, title, version, mode_label, language_label, swap_arrow,
                output_heading, key_hint, message_heading, image_hint, capture_hint, recognized_header,
                interface_language_label, privacy, translation, original, own_mark, status_message,
                status_note] = TEXT_SIZE;
    std::array all{body, chat, button, menu, badge_letter, title, version, mode_label, language_label,
                   swap_arrow, output_heading, key_hint, message_heading, image_hint, capture_hint,
                   recognized_header, interface_language_label, privacy, translation, original,
                   own_mark, status_message, status_note};
    std::sort(all.begin(), all.end());
    return all;
}

// The sizes the font atlas bakes: each size of TextSizes once, ascending.
inline constexpr auto BAKED_TEXT_SIZES = [] {
    constexpr auto distinct = [] {
        auto all = all_text_sizes();
        return static_cast<std::size_t>(std::unique(all.begin(), all.end()) - all.begin());
    }();
    const auto all = all_text_sizes();
    std::array<float, distinct> baked{};
    std::unique_copy(all.begin(), all.end(), baked.begin());
    return baked;
}();

// Bakes the embedded font at every size the interface uses into the current context's atlas,
// replacing what it held, and makes the body size the default. The glyphs are rasterized at
// `pixel_scale` physical pixels per point and drawn at their size in points, so text stays crisp
// on a scaled screen.
void load_fonts(float pixel_scale = 1.0f);

// The baked font of the given size in points, or the default font when that size was not baked.
ImFont* font(float size);

}  // namespace glimtra::view
