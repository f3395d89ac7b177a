#pragma once

// Text that people wrote (chat lines, messages, translations), drawn with every character chats
// use: the text fields' font holds the chat characters, so a smaller or larger size draws the
// characters its own font lacks from there, scaled; an emoji sequence is a colour picture (see
// emoji.hpp); a grapheme cluster is never split. The text fields and the conversation log both
// draw through here.

#include <string_view>
#include <vector>

#include <imgui.h>

#include "view/text_layout.hpp"

namespace glimtra::view {

// The interface font at one size, with the text fields' font behind it for the chat characters.
// What neither can draw: a missing first character of a cluster is one box, missing joiners,
// selectors and marks after it draw nothing.
class ChatFace {
public:
    explicit ChatFace(float size);

    float size() const { return size_; }
    float advance(std::string_view cluster) const;
    // True when a font has a glyph for `c`, so that it is not drawn as a box.
    bool draws(char32_t c) const { return glyph_of(c).glyph != nullptr; }
    Advance advance_function() const {
        return [this](std::string_view cluster) { return advance(cluster); };
    }

    // Draws one laid-out line (no line breaks in it) with its top left at `pos`; boxes for
    // characters no font has are drawn in `box_colour`.
    void draw_line(ImDrawList* draw_list, ImVec2 pos, std::string_view line, ImU32 colour, ImU32 box_colour) const;

private:
    struct Glyph {
        const ImFontGlyph* glyph = nullptr;
        ImFont* font = nullptr;
    };

    bool plain(std::string_view cluster) const;
    void draw_cluster(ImDrawList* draw_list, ImVec2 pos, std::string_view cluster, ImU32 colour, ImU32 box) const;
    float placeholder_width() const;
    float char_advance(char32_t c, bool first) const;
    Glyph glyph_of(char32_t c) const;
    const ImFontGlyph* own_glyph(char32_t c) const;

    ImFont* font_;
    ImFont* chat_font_;  // the text fields' font, or null when it is this one
    float size_;
};

// The height of `text` wrapped at `width` in `size` points: one line height per line.
float chat_text_height(std::string_view text, float size, float width);

// Draws `text` wrapped at `width` with its top left at `pos`.
void draw_chat_text(ImDrawList* draw_list, ImVec2 pos, std::string_view text, float size, ImU32 colour, float width);

}  // namespace glimtra::view
