#pragma once

// Keyboard focus across the whole interface. The toolkit version we build on moves focus with
// Tab only between text fields, so the program keeps its own ring: every control that can take
// focus registers here each frame in visual order; Tab and Shift + Tab step through them, Enter
// and Space activate the focused one, and while focus is moved by keyboard the focused control
// shows a mark in the accent colour.

#include <imgui.h>
#include <imgui_internal.h>

namespace glimtra::view::focus {

// Where the focus mark of a control goes: around `rect`, whose corners have `radius`, drawn into
// `draw_list` (the current window's when null). The rectangle is also what focus by keyboard
// scrolls into view.
struct Mark {
    ImRect rect;
    float radius = 0.0f;
    ImDrawList* draw_list = nullptr;
};

struct ItemState {
    bool focused = false;
    bool just_focused = false;  // by keyboard, since the last frame
    bool activated = false;     // Enter or Space while focused
};

// Opens and closes one frame of the ring, around everything that registers.
void begin_frame();
void end_frame();

// Registers a control that takes focus (call it after the control's own widget, so a click on it
// is seen). A disabled control keeps focus it has but is skipped by Tab and not activated. A
// control that reads Enter and Space itself (a text field) passes `activates` false.
ItemState item(ImGuiID id, const Mark& mark, bool activates = true);

bool has(ImGuiID id);
// Gives focus to a control, as a click does (no mark).
void take(ImGuiID id);

// True once per press of `key` in this frame: whoever takes it first acts on it.
bool take_key(ImGuiKey key, bool repeat = true);

}  // namespace glimtra::view::focus
