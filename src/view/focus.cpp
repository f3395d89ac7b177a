/*
 * Keeps one keyboard focus for the interface in a single shared ring. The list of controls is
 * emptied when a frame begins, filled in call order as controls register, and used when the frame
 * ends to drop lost focus and to act on Tab. A move by Tab therefore shows when the controls
 * register in the next frame. Keys go through one list of taken keys, so a control that takes Tab
 * keeps it from moving focus.
 */
#include "view/focus.hpp"

#include <algorithm>
#include <vector>

#include "view/theme.hpp"

namespace glimtra::view::focus {
namespace {

constexpr float MARK_THICKNESS = 2.0f;
constexpr float MARK_OUTSET = 3.0f;

struct Entry {
    ImGuiID id;
    bool enabled;
};

// The first three fields carry over between frames; the rest are set afresh by begin_frame.
struct Ring {
    ImGuiID focused = 0;
    bool visible = false;       // focus came by keyboard: show the mark
    bool just_focused = false;  // moved by keyboard at the end of the last frame
    bool claimed_click = false;
    bool popup_was_open = false;  // at the start of this frame
    std::vector<Entry> order;  // this frame's controls, in visual order
    std::vector<ImGuiKey> taken;
};

Ring ring;

bool any_popup_open() { return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId); }

// The next enabled control after the focused one (before it with `backwards`), wrapping round.
ImGuiID step(bool backwards) {
    const auto count = static_cast<std::ptrdiff_t>(ring.order.size());
    const auto current = std::find_if(ring.order.begin(), ring.order.end(),
                                      [](const Entry& e) { return e.id == ring.focused; });
    // With no focused control in the list, the start lies just outside it, so the first step lands
    // on the first control, or on the last when going backwards.
    std::ptrdiff_t index = current == ring.order.end() ? (backwards ? count : -1) : current - ring.order.begin();
    for (std::ptrdiff_t tries = 0; tries < count; ++tries) {
        // Adding count keeps the remainder from being negative: with 4 controls, going back from 0
        // gives -1, then 3.
        index = ((backwards ? index - 1 : index + 1) % count + count) % count;
        if (ring.order[static_cast<std::size_t>(index)].enabled) return ring.order[static_cast<std::size_t>(index)].id;
    }
    // Reached when the list is empty or all controls are disabled; focus stays as it was.
    return ring.focused;
}

}  // namespace

void begin_frame() {
    ring.order.clear();
    ring.taken.clear();
    ring.claimed_click = false;
    // Noted now because a click may close the popup before end_frame, and that click must not
    // clear focus.
    ring.popup_was_open = any_popup_open();
}

void end_frame() {
    ring.just_focused = false;
    const ImGuiIO& io = ImGui::GetIO();
    if (io.MouseClicked[ImGuiMouseButton_Left] && !ring.claimed_click && !ring.popup_was_open) {
        ring.focused = 0;  // a click on nothing in particular
        ring.visible = false;
    }
    if (ring.focused != 0 && std::none_of(ring.order.begin(), ring.order.end(),
                                          [](const Entry& e) { return e.id == ring.focused; })) {
        ring.focused = 0;  // its control is gone (a panel closed, the mode changed)
    }
    // The key is taken last, so Tab stays untaken when a popup, Ctrl or Alt rules it out.
    if (!any_popup_open() && !io.KeyCtrl && !io.KeyAlt && take_key(ImGuiKey_Tab)) {
        ring.focused = step(io.KeyShift);
        ring.visible = true;
        ring.just_focused = true;
    }
}

ItemState item(ImGuiID id, const Mark& mark, bool activates) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const bool enabled = (g.CurrentItemFlags & ImGuiItemFlags_Disabled) == 0;
    ring.order.push_back({id, enabled});
    const bool hovered = g.HoveredId == id || g.HoveredIdPreviousFrame == id;
    // Done before the state is read, so a clicked control counts as focused in the same frame.
    if (enabled && hovered && g.IO.MouseClicked[ImGuiMouseButton_Left]) take(id);

    ItemState state;
    state.focused = ring.focused == id;
    if (!state.focused) return state;
    state.just_focused = ring.just_focused;
    if (state.just_focused) ImGui::ScrollToRect(ImGui::GetCurrentWindow(), mark.rect, ImGuiScrollFlags_KeepVisibleEdgeY);
    // A disabled control, or one that reads these keys itself, leaves them untaken. Without
    // repeat, a held key activates once.
    state.activated = enabled && activates &&
                      (take_key(ImGuiKey_Enter, false) || take_key(ImGuiKey_KeyPadEnter, false) ||
                       take_key(ImGuiKey_Space, false));
    if (ring.visible) {
        ImRect shown = mark.rect;
        shown.Expand(MARK_OUTSET);
        ImDrawList* target = mark.draw_list != nullptr ? mark.draw_list : ImGui::GetWindowDrawList();
        target->AddRect(shown.Min, shown.Max, to_u32(palette::ACCENT), mark.radius + MARK_OUTSET, 0, MARK_THICKNESS);
    }
    return state;
}

bool has(ImGuiID id) { return id != 0 && ring.focused == id; }

void take(ImGuiID id) {
    ring.claimed_click = true;
    // Clicking the control that already has focus keeps its mark.
    if (ring.focused != id) ring.visible = false;
    ring.focused = id;
}

bool take_key(ImGuiKey key, bool repeat) {
    if (std::find(ring.taken.begin(), ring.taken.end(), key) != ring.taken.end()) return false;
    if (!ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), repeat)) return false;
    ring.taken.push_back(key);
    return true;
}

}  // namespace glimtra::view::focus
