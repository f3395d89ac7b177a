/*
 * Runs multi-line text fields, editable or read-only, with their own caret, selection, undo and
 * drawing. A Field is built afresh for each call: run lays out the lines, takes the mouse, then
 * the keys if the field has the focus, scrolls to the caret and draws. What must outlive the frame
 * sits in the file-wide state, which belongs to one field at a time and is reset when another
 * takes it over. Edits go through replace_selection or undo_step, which lay the text out again;
 * keep_for_undo records a change made by the caller.
 */
#include "view/text_field.hpp"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include <imgui_internal.h>

#include "main/app/app.hpp"
#include "main/text/unicode_text.hpp"
#include "view/chat_text.hpp"
#include "view/focus.hpp"
#include "view/fonts.hpp"
#include "view/text_layout.hpp"

namespace glimtra::view {
namespace {

constexpr std::size_t UNDO_LIMIT = 100;
// The undo and redo steps of a field together keep at most this many bytes of text; the oldest
// steps go first.
constexpr std::size_t UNDO_BYTES = 4 * 1024 * 1024;
constexpr float LINE_BREAK_SELECTION = 0.3f;

// A step holds the whole text and not a difference, which is why the history is limited in bytes
// as well as in number.
struct Snapshot {
    std::string text;
    std::size_t caret = 0;
};

enum class EditKind { None, Typing, Other };

// The state of the focused field; only one field is focused at a time.
struct FieldState {
    ImGuiID id = 0;
    Caret caret;
    std::size_t anchor = 0;
    float preferred_x = -1.0f;  // kept while moving up and down
    std::string last_text;      // to notice changes made outside the field
    std::vector<Snapshot> undo;
    std::vector<Snapshot> redo;
    EditKind last_edit = EditKind::None;
    bool scroll_again = false;  // the scrolling area learns a changed height one frame late
};

FieldState state;

std::size_t kept_bytes(const std::vector<Snapshot>& steps) {
    std::size_t bytes = 0;
    for (const Snapshot& step : steps) bytes += step.text.size();
    return bytes;
}

// `steps` must be state.undo or state.redo itself, not a copy, since its address tells which list
// is the other one. With 1 MiB of redo text, undo may hold 3 MiB. The newest step stays even when
// it alone exceeds the limit, so the last edit can be taken back.
void remember_step(std::vector<Snapshot>& steps, Snapshot step) {
    steps.push_back(std::move(step));
    if (steps.size() > UNDO_LIMIT) steps.erase(steps.begin());
    const std::size_t other = kept_bytes(&steps == &state.undo ? state.redo : state.undo);
    while (steps.size() > 1 && kept_bytes(steps) + other > UNDO_BYTES) steps.erase(steps.begin());
}

// The characters typed this frame, surrogate pairs joined again (see the window shell).
std::string typed_text() {
    std::string typed;
    const ImVector<ImWchar>& queue = ImGui::GetIO().InputQueueCharacters;
    for (int i = 0; i < queue.Size; ++i) {
        char32_t c = queue[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < queue.Size && queue[i + 1] >= 0xDC00 && queue[i + 1] <= 0xDFFF) {
            // Example: 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The increment steps over the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(queue[++i]) - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x20 || c == 0x7F) continue;
        append_utf8(typed, c);
    }
    return typed;
}

// Pasted text keeps everything but carriage returns, as line breaks here are single. It ends after
// `max_chars` characters, so that a huge text is left where it is rather than copied.
std::string pasted_text(std::size_t max_chars) {
    std::string pasted;
    const char* clip = ImGui::GetClipboardText();
    if (clip == nullptr) return pasted;
    std::size_t chars = 0;
    for (const char* at = clip; *at != '\0'; ++at) {
        if (*at == '\r') continue;
        // Every byte but a UTF-8 continuation byte starts a character.
        if ((static_cast<unsigned char>(*at) & 0xC0) != 0x80 && ++chars > max_chars) break;
        // The break above falls on a character's first byte, so the copy does not end inside a
        // character.
        pasted += *at;
    }
    return pasted;
}

// An offset into a text that may have changed, moved back onto a grapheme cluster's start.
std::size_t clamp_offset(std::string_view text, std::size_t offset) {
    if (offset == 0 || offset >= text.size()) return std::min(offset, text.size());
    const std::size_t before = previous_grapheme(text, offset);
    // Stepping back and forward again returns to the offset if it was a boundary. With an e and a
    // two-byte combining accent, offset 1 steps back to 0 and forward to 3, so 0 is returned.
    return next_grapheme(text, before) == offset ? offset : before;
}

class Field {
public:
    Field(const char* id, std::string* editable, std::string_view text, std::string_view hint,
          const TextFieldLook& look)
        : editable_(editable), text_(text), hint_(hint), look_(look), face_(look.size),
          window_(ImGui::GetCurrentWindow()), id_(window_->GetID(id)) {}

    bool run();
    bool cut() const { return cut_; }

private:
    // An edit can move the buffer of the string that text_ was taken from, so an editable field is
    // read afresh from editable_.
    std::string_view text() const { return editable_ != nullptr ? std::string_view(*editable_) : text_; }
    bool read_only() const { return editable_ == nullptr; }
    Advance advance() const { return face_.advance_function(); }
    void lay_out() { lines_ = wrap_text(text(), wrap_width_, advance()); }
    std::size_t selection_start() const { return std::min(state.anchor, state.caret.offset); }
    std::size_t selection_end() const { return std::max(state.anchor, state.caret.offset); }
    bool has_selection() const { return state.anchor != state.caret.offset; }

    void take_state();
    Caret caret_at(ImVec2 point) const;
    void handle_mouse(bool hovered);
    void handle_keys();
    void move_to(Caret caret, bool extend, bool keep_x = false);
    void replace_selection(std::string_view with, EditKind kind);
    void undo_step(std::vector<Snapshot>& from, std::vector<Snapshot>& to);
    void copy_selection() const;
    ImRect caret_rect() const;
    void draw(const ImRect& visible) const;

    std::string* editable_;
    std::string_view text_;
    std::string_view hint_;
    TextFieldLook look_;
    ChatFace face_;
    ImGuiWindow* window_;
    ImGuiID id_;
    ImVec2 origin_;
    float wrap_width_ = 0.0f;
    float hint_width_ = 0.0f;  // an empty field never scrolls, so its hint has the whole width
    std::vector<TextLine> lines_;
    bool changed_ = false;
    bool cut_ = false;
    bool scroll_to_caret_ = false;
};

void Field::take_state() {
    if (state.id != id_) {
        state = FieldState{};
        state.id = id_;
        state.caret.offset = state.anchor = read_only() ? 0 : text().size();
        state.last_text = std::string(text());
    }
    if (text() != state.last_text) {  // changed from outside: a new translation, the clear button
        state.caret = {clamp_offset(text(), state.caret.offset), false};
        state.anchor = clamp_offset(text(), state.anchor);
        // The recorded steps do not lead up to the new text, so they are dropped. keep_for_undo
        // avoids this by updating last_text itself.
        state.undo.clear();
        state.redo.clear();
        state.last_edit = EditKind::None;
        state.last_text = std::string(text());
    }
}

Caret Field::caret_at(ImVec2 point) const {
    const float line = (point.y - origin_.y) / face_.size();
    // Points above or below the text fall on the first or last line. With 20-point lines, 47
    // points down gives 2.35 and so index 2. lines_ must not be empty, or size() - 1 would wrap
    // round.
    const auto index = static_cast<std::size_t>(std::clamp(line, 0.0f, static_cast<float>(lines_.size() - 1)));
    return caret_at_x(text(), lines_[index], point.x - origin_.x, advance());
}

// keep_x is for the vertical moves, which would otherwise lose the column they aim at. A move also
// ends the run of typing, so what is typed next becomes a step of its own.
void Field::move_to(Caret caret, bool extend, bool keep_x) {
    state.caret = caret;
    if (!extend) state.anchor = caret.offset;
    if (!keep_x) state.preferred_x = -1.0f;
    state.last_edit = EditKind::None;
    scroll_to_caret_ = true;
}

void Field::replace_selection(std::string_view with, EditKind kind) {
    if (read_only()) return;
    const std::size_t start = selection_start();
    const std::string_view selected = std::string_view(*editable_).substr(start, selection_end() - start);
    // The limit is for the text as it will be, so the selected characters, about to go, are not
    // counted. If there is room for 10 more and 4 are selected, 14 fit.
    const std::size_t kept = count_chars(*editable_) - count_chars(selected);
    const std::string_view fitting = first_chars(with, MAX_MESSAGE_CHARS > kept ? MAX_MESSAGE_CHARS - kept : 0);
    if (fitting.size() < with.size()) {
        // A cut never splits what a reader sees as one character.
        std::size_t whole = 0;
        // `whole` moves on by grapheme clusters as long as the next one ends within what fits. If
        // the limit falls between a letter and its combining accent, the letter is left out too.
        for (std::size_t next = 0; whole < fitting.size(); whole = next) {
            next = next_grapheme(with, whole);
            if (next > fitting.size()) break;
        }
        with = with.substr(0, whole);
        cut_ = true;
    }
    // Leaves before an undo step is recorded, so a Backspace at the start or a paste with no room
    // adds nothing to the history.
    if (!has_selection() && with.empty()) return;
    // A run of typing is one undo step; it ends with anything else (a selection, a move, a paste)
    // and where a new word starts.
    const bool word_starts = !with.empty() && is_white_space(decode_utf8_at(with, 0)) && state.caret.offset > 0 &&
                             !is_white_space(decode_utf8_at(*editable_, previous_grapheme(*editable_, state.caret.offset)));
    // Typing "hello world" into an empty field records the empty text at the h and "hello" at the
    // space, so undo takes away " world" first and "hello" next.
    if (kind != EditKind::Typing || state.last_edit != EditKind::Typing || has_selection() || word_starts) {
        remember_step(state.undo, {*editable_, state.caret.offset});
    }
    state.redo.clear();
    editable_->replace(start, selection_end() - start, with);
    state.caret = {start + with.size(), false};
    state.anchor = state.caret.offset;
    state.preferred_x = -1.0f;
    state.last_edit = kind;
    changed_ = true;
    scroll_to_caret_ = true;
    lay_out();
}

// Undo and redo are the same move in opposite directions: the present text goes onto `to` and the
// last step of `from` replaces it. Saving comes first, because the text is then overwritten, and
// the step is popped last, because its caret is still read after its text has been moved out.
void Field::undo_step(std::vector<Snapshot>& from, std::vector<Snapshot>& to) {
    if (read_only() || from.empty()) return;
    remember_step(to, {*editable_, state.caret.offset});
    *editable_ = std::move(from.back().text);
    state.caret = {clamp_offset(*editable_, from.back().caret), false};
    state.anchor = state.caret.offset;
    from.pop_back();
    state.last_edit = EditKind::None;
    changed_ = true;
    scroll_to_caret_ = true;
    lay_out();
}

void Field::copy_selection() const {
    if (!has_selection()) return;
    const std::string selected(text().substr(selection_start(), selection_end() - selection_start()));
    ImGui::SetClipboardText(selected.c_str());
}

void Field::handle_mouse(bool hovered) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiIO& io = g.IO;
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
    if (hovered && io.MouseClicked[ImGuiMouseButton_Left]) {
        focus::take(id_);
        // The state may still be another field's, so it is taken over before the caret and anchor
        // are set.
        take_state();
        ImGui::SetActiveID(id_, window_);
        const Caret hit = caret_at(io.MousePos);
        if (io.MouseDoubleClicked[ImGuiMouseButton_Left]) {
            const auto [first, second] = word_segment(text(), hit.offset);
            state.anchor = first;
            state.caret = {second, false};
            state.last_edit = EditKind::None;
        } else {
            move_to(hit, io.KeyShift);
        }
    } else if (g.ActiveId == id_) {
        if (io.MouseDown[ImGuiMouseButton_Left]) {
            // Without the check for movement, the frame after a double click would move the caret
            // to the pointer and could shrink the selected word.
            if (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f) move_to(caret_at(io.MousePos), true);
        } else {
            ImGui::ClearActiveID();
        }
    }
}

void Field::handle_keys() {
    const ImGuiIO& io = ImGui::GetIO();
    const bool shift = io.KeyShift;
    const bool word = io.KeyCtrl;
    // Ctrl alone means a command, not text. Ctrl with Alt is let through because AltGr can arrive
    // as the two together.
    if (!read_only() && !(io.KeyCtrl && !io.KeyAlt)) {
        const std::string typed = typed_text();
        if (!typed.empty()) replace_selection(typed, EditKind::Typing);
    }
    ImGui::GetIO().InputQueueCharacters.resize(0);

    // Taken after typing, which may have moved the text's buffer. At most one branch of the chain
    // below runs per call, so `t` is not read again after a branch has edited the text.
    const std::string_view t = text();
    const std::size_t offset = state.caret.offset;
    // With 3 to 7 selected, Left goes to 3 and Right to 7 without a further step; with Shift the
    // caret steps from where it is and the selection stays open.
    const auto collapse_or = [&](std::size_t edge, std::size_t stepped) {
        return Caret{has_selection() && !shift ? edge : stepped, false};
    };
    const auto vertical = [&](int direction) {
        const std::size_t line = line_of(lines_, state.caret);
        const float x = state.preferred_x >= 0.0f ? state.preferred_x
                                                  : caret_x(t, lines_[line], state.caret.offset, advance());
        Caret target;
        if (direction < 0 && line == 0) target = {0, false};
        else if (direction > 0 && line + 1 == lines_.size()) target = {t.size(), false};
        else target = caret_at_x(t, lines_[direction < 0 ? line - 1 : line + 1], x, advance());
        move_to(target, shift, true);
        // Remembered for the next press, so passing through a short line does not lose the column.
        // It is kept even when the caret went to the start or end of the text for want of a
        // further line.
        state.preferred_x = x;
    };

    if (focus::take_key(ImGuiKey_LeftArrow)) {
        move_to(collapse_or(selection_start(), word ? previous_word(t, offset) : previous_grapheme(t, offset)), shift);
    } else if (focus::take_key(ImGuiKey_RightArrow)) {
        move_to(collapse_or(selection_end(), word ? next_word(t, offset) : next_grapheme(t, offset)), shift);
    } else if (focus::take_key(ImGuiKey_UpArrow)) {
        vertical(-1);
    } else if (focus::take_key(ImGuiKey_DownArrow)) {
        vertical(1);
    } else if (focus::take_key(ImGuiKey_Home)) {
        move_to({word ? 0 : lines_[line_of(lines_, state.caret)].begin, false}, shift);
    } else if (focus::take_key(ImGuiKey_End)) {
        const TextLine& line = lines_[line_of(lines_, state.caret)];
        // At a wrap one offset can mean this line's end or the next one's start; the flag keeps
        // the caret on this line.
        move_to(word ? Caret{t.size(), false} : Caret{line.end, line.wrapped()}, shift);
    } else if (focus::take_key(ImGuiKey_Backspace)) {
        // With nothing selected, the part to delete is selected first, so replace_selection does
        // the removal in both cases.
        if (!has_selection()) state.anchor = word ? previous_word(t, offset) : previous_grapheme(t, offset);
        replace_selection("", EditKind::Other);
    } else if (focus::take_key(ImGuiKey_Delete)) {
        if (!has_selection()) state.anchor = word ? next_word(t, offset) : next_grapheme(t, offset);
        replace_selection("", EditKind::Other);
    } else if (!read_only() && (focus::take_key(ImGuiKey_Enter) || focus::take_key(ImGuiKey_KeyPadEnter))) {
        replace_selection("\n", EditKind::Other);
    } else if (io.KeyCtrl && focus::take_key(ImGuiKey_A, false)) {
        state.anchor = 0;
        state.caret = {t.size(), false};
        state.last_edit = EditKind::None;
    } else if (io.KeyCtrl && focus::take_key(ImGuiKey_C, false)) {
        copy_selection();
    } else if (io.KeyCtrl && focus::take_key(ImGuiKey_X, false)) {
        copy_selection();
        replace_selection("", EditKind::Other);
    } else if (io.KeyCtrl && !read_only() && focus::take_key(ImGuiKey_V, false)) {
        // One character more than fits anywhere tells that the rest is cut.
        replace_selection(pasted_text(MAX_MESSAGE_CHARS + 1), EditKind::Other);
    } else if (io.KeyCtrl && focus::take_key(ImGuiKey_Z)) {
        if (shift) undo_step(state.redo, state.undo);
        else undo_step(state.undo, state.redo);
    } else if (io.KeyCtrl && focus::take_key(ImGuiKey_Y)) {
        undo_step(state.redo, state.undo);
    }
}

ImRect Field::caret_rect() const {
    const std::size_t index = line_of(lines_, state.caret);
    const float x = origin_.x + caret_x(text(), lines_[index], state.caret.offset, advance());
    const float y = origin_.y + static_cast<float>(index) * face_.size();
    // One pixel wide, left of the caret's place; at a line's start it stays inside the field's clip.
    const float left = std::max(IM_FLOOR(x) - 1.0f, IM_FLOOR(origin_.x));
    return ImRect(ImVec2(left, y), ImVec2(left + 1.0f, y + face_.size()));
}

void Field::draw(const ImRect& visible) const {
    ImDrawList* draw_list = window_->DrawList;
    const std::string_view t = text();
    const float line_height = face_.size();
    const bool focused = focus::has(id_);
    if (t.empty()) {
        draw_list->AddText(font(look_.size), look_.size, origin_, to_u32(look_.hint_colour), hint_.data(),
                           hint_.data() + hint_.size(), hint_width_);
    }
    const ImU32 colour = to_u32(look_.colour);
    const ImU32 placeholder = to_u32(look_.hint_colour);
    const ImU32 selection = to_u32(palette::SELECTION);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const TextLine& line = lines_[i];
        const float y = origin_.y + static_cast<float>(i) * line_height;
        if (y + line_height < visible.Min.y) continue;
        if (y > visible.Max.y) break;
        // The start may equal line.end so that a selected line break alone is still shown. In
        // "ab\ncd" with 2 to 3 selected, the first line gets a strip 0.3 of the line height wide,
        // and the second gets nothing.
        if (focused && has_selection() && selection_start() <= line.end && selection_end() > line.begin) {
            const float from = caret_x(t, line, std::max(selection_start(), line.begin), advance());
            float to = caret_x(t, line, std::min(selection_end(), line.end), advance());
            if (selection_end() > line.end && !line.wrapped()) to += LINE_BREAK_SELECTION * line_height;
            draw_list->AddRectFilled(ImVec2(origin_.x + from, y), ImVec2(origin_.x + to, y + line_height), selection);
        }
        face_.draw_line(draw_list, ImVec2(origin_.x, y), t.substr(line.begin, line.end - line.begin), colour,
                        placeholder);
    }
    if (focused && !read_only()) {
        const ImRect caret = caret_rect();
        draw_list->AddRectFilled(caret.Min, caret.Max, colour);
    }
}

bool Field::run() {
    ImRect frame = window_->Rect();
    frame.Expand(look_.frame_padding);
    ImDrawList* frame_draw_list = window_->ParentWindow != nullptr ? window_->ParentWindow->DrawList : nullptr;
    const focus::Mark mark{frame, look_.frame_radius, frame_draw_list};
    if (window_->SkipItems) {  // scrolled out of sight: still in the Tab order
        focus::item(id_, mark, false);
        return false;
    }

    const ImGuiStyle& style = ImGui::GetStyle();
    origin_ = window_->DC.CursorPos;
    const float width = ImGui::GetContentRegionAvail().x;
    // Room for the scroll bar, so that the wrapping stays put when it appears.
    wrap_width_ = width - (window_->ScrollbarY ? 0.0f : style.ScrollbarSize) - 2.0f;
    hint_width_ = width - 2.0f;
    lay_out();

    const float content_height = static_cast<float>(lines_.size()) * face_.size();
    // The item reaches down to the window's bottom edge even with little text, while ItemSize is
    // given the text's own height, so the filler adds nothing to the scrolling range.
    const float height = std::max(content_height, window_->InnerRect.Max.y - origin_.y);
    const ImRect rect(origin_, ImVec2(origin_.x + width, origin_.y + height));
    ImGui::ItemSize(ImVec2(width, content_height));
    const bool shown = ImGui::ItemAdd(rect, id_);
    const bool hovered = shown && ImGui::ItemHoverable(window_->InnerRect, id_);
    const focus::ItemState focused = focus::item(id_, mark, false);
    handle_mouse(hovered);
    // Asked again, not read from `focused`, because a click in handle_mouse may just have taken
    // the focus.
    if (focus::has(id_)) {
        take_state();
        if (focused.just_focused) scroll_to_caret_ = true;
        handle_keys();
        // Records the field's own edits, so that take_state does not treat them as a change from
        // outside on the next frame and clear the history.
        if (editable_ != nullptr) state.last_text = *editable_;
        if (scroll_to_caret_ || state.scroll_again) {
            ImGui::ScrollToRect(window_, caret_rect(), ImGuiScrollFlags_KeepVisibleEdgeY);
        }
        // scroll_to_caret_ starts false in the next frame's Field, so a single request scrolls on
        // two frames and then stops.
        state.scroll_again = scroll_to_caret_;
    }
    if (shown) draw(window_->ClipRect);
    return changed_;
}

}  // namespace

bool text_field(const char* id, std::string& text, std::string_view hint, const TextFieldLook& look, bool* cut) {
    Field field(id, &text, text, hint, look);
    const bool changed = field.run();
    if (cut != nullptr) *cut = field.cut();
    return changed;
}

// Lets the caller replace a field's text and still have the change undone. `id` must be the one
// the field gets from its window, or take_state will reset what is recorded here.
void keep_for_undo(ImGuiID id, std::string previous, std::string_view now) {
    if (previous == now) return;
    if (state.id != id) {
        state = FieldState{};
        state.id = id;
    }
    const std::size_t caret = previous.size();
    state.redo.clear();
    remember_step(state.undo, {std::move(previous), caret});
    state.last_edit = EditKind::None;
    // Makes the new text count as known; without this, take_state would clear the step just
    // recorded.
    state.last_text = std::string(now);
    state.caret = {now.size(), false};
    state.anchor = now.size();
}

void read_only_text_field(const char* id, std::string_view text, std::string_view hint, const TextFieldLook& look) {
    // The null string makes the field read-only; its text cannot change, so the result is dropped.
    Field(id, nullptr, text, hint, look).run();
}

}  // namespace glimtra::view
