#pragma once

// The program's own text field. The toolkit version we build on stores 16-bit characters and
// cannot wrap an editable field, so this one keeps UTF-8 throughout: it wraps at word
// boundaries without touching the text, edits, selects and copies exactly what is stored, moves
// and deletes by grapheme cluster, and draws emoji as pictures.

#include <cstddef>
#include <string>
#include <string_view>

#include <imgui.h>

#include "view/fonts.hpp"
#include "view/theme.hpp"

namespace glimtra::view {

struct TextFieldLook {
    float size = TEXT_SIZE.chat;
    Rgba colour;
    Rgba hint_colour;
    float frame_radius = 10.0f;  // of the surrounding box, where the focus mark goes
    float frame_padding = 13.0f;
};

// Draws a field as wide as the available width and at least as high as the rest of the current
// scrolling area, inside which it grows with its text. With `text` it is editable and returns
// true in a frame in which the user's editing changed the text; with `read_only` the user can
// select and copy only. `hint` is shown while the text is empty. Typing and pasting insert only
// what fits in MAX_MESSAGE_CHARS (main/app/app.hpp) characters, in every editable field alike, and
// `cut` tells whether some was left out this frame; a paste is cut as the clipboard's text is
// read. Undo keeps a bounded number of steps and bytes.
bool text_field(const char* id, std::string& text, std::string_view hint, const TextFieldLook& look,
                bool* cut = nullptr);
void read_only_text_field(const char* id, std::string_view text, std::string_view hint,
                          const TextFieldLook& look);

// The editable field `id` (its full identifier) was set to `now` from outside, say by a clear
// button: Ctrl + Z in it brings `previous` back.
void keep_for_undo(ImGuiID id, std::string previous, std::string_view now);

}  // namespace glimtra::view
