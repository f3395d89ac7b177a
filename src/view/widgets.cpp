/*
 * Building blocks for the interface, drawn anew each frame. StyleScope, FramedBox and CentredRow
 * change the toolkit's state or layout while they live and finish the job in their destructors, so
 * they must be destroyed in the window they were created in and in nested order. The button and
 * the language menu combine the toolkit's mouse handling with focus::item for the keyboard. Labels
 * and shortened texts share wrap_lines and text_size for measuring.
 */
#include "view/widgets.hpp"

#include <cfloat>
#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "main/text/catalogue.hpp"
#include "main/text/unicode_text.hpp"
#include "view/focus.hpp"
#include "view/fonts.hpp"
#include "view/text_field.hpp"

namespace glimtra::view {
namespace {

constexpr float BUTTON_RADIUS = 9.0f;
constexpr float MENU_POPUP_MAX_HEIGHT = 270.0f;

// Views need not end in a null byte, so the end is passed to the toolkit explicitly.
const char* text_end(std::string_view text) { return text.data() + text.size(); }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Pops exactly as many entries as the chained calls pushed. Colours, variables and fonts are
// separate stacks, so their order among each other does not matter.
StyleScope::~StyleScope() {
    ImGui::PopStyleColor(colours_);
    ImGui::PopStyleVar(vars_);
    for (int i = 0; i < fonts_; ++i) ImGui::PopFont();
}

StyleScope& StyleScope::colour(ImGuiCol index, Rgba value) {
    ImGui::PushStyleColor(index, to_vec4(value));
    ++colours_;
    return *this;
}

// For variables that hold a single number; the toolkit expects the ImVec2 overload for pairs such
// as FramePadding.
StyleScope& StyleScope::var(ImGuiStyleVar index, float value) {
    ImGui::PushStyleVar(index, value);
    ++vars_;
    return *this;
}

StyleScope& StyleScope::var(ImGuiStyleVar index, ImVec2 value) {
    ImGui::PushStyleVar(index, value);
    ++vars_;
    return *this;
}

StyleScope& StyleScope::font(float size) {
    // Qualified because the member function font hides the free one here.
    ImGui::PushFont(view::font(size));
    ++fonts_;
    return *this;
}

FramedBox::FramedBox(const FrameLook& look) : look_(look) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    start_ = ImGui::GetCursorScreenPos();
    width_ = ImGui::GetContentRegionAvail().x;
    // The height is known only after the content is laid out, so the content goes to channel 1 and
    // the destructor puts the fill in channel 0, beneath it.
    splitter_.Split(window->DrawList, 2);
    splitter_.SetCurrentChannel(window->DrawList, 1);
    saved_work_max_x_ = window->WorkRect.Max.x;
    saved_content_max_x_ = window->ContentRegionRect.Max.x;
    // Narrows the window's right edge so that content inside wraps and stretches within the
    // padding: a box 300 wide with padding 10 leaves 280.
    const float inner_right = start_.x + width_ - look_.padding;
    window->WorkRect.Max.x = inner_right;
    window->ContentRegionRect.Max.x = inner_right;
    ImGui::SetCursorScreenPos(ImVec2(start_.x + look_.padding, start_.y + look_.padding));
    // The group collects the bounds of everything placed inside, from which the destructor reads
    // the bottom edge.
    ImGui::BeginGroup();
}

FramedBox::~FramedBox() {
    // Must come first: it makes the group the last item, whose rectangle is read below.
    ImGui::EndGroup();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float bottom = ImGui::GetItemRectMax().y + look_.padding;
    window->WorkRect.Max.x = saved_work_max_x_;
    window->ContentRegionRect.Max.x = saved_content_max_x_;

    ImDrawList* draw_list = window->DrawList;
    splitter_.SetCurrentChannel(draw_list, 0);
    const ImVec2 max(start_.x + width_, bottom);
    draw_list->AddRectFilled(start_, max, to_u32(look_.fill), look_.radius);
    if (look_.border) draw_list->AddRect(start_, max, to_u32(*look_.border), look_.radius, 0, 1.0f);
    splitter_.Merge(draw_list);

    // Submits the whole box as one item from its top left corner, so the layout continues below
    // the padding and not just below the content.
    ImGui::SetCursorScreenPos(start_);
    ImGui::Dummy(ImVec2(width_, bottom - start_.y));
}

CentredRow::CentredRow(float height)
    : start_(ImGui::GetCursorScreenPos()),
      width_(ImGui::GetContentRegionAvail().x),
      height_(std::max(height, ROW_HEIGHT)) {}

// Reserves the row's height from its start, wherever place left the cursor.
CentredRow::~CentredRow() {
    ImGui::SetCursorScreenPos(start_);
    ImGui::Dummy(ImVec2(0.0f, height_));
}

// An item 20 high in a row of 36 starts 8 below the top; rounding down keeps it on whole pixels.
void CentredRow::place(float x, float item_height) const {
    ImGui::SetCursorScreenPos(
        ImVec2(start_.x + x, IM_FLOOR(start_.y + (height_ - item_height) * 0.5f)));
}

bool styled_button(const char* label, ButtonStyle style, float width, float height) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    bool clicked = ImGui::InvisibleButton(label, ImVec2(width, height));
    ImRect rect(pos, ImVec2(pos.x + width, pos.y + height));
    clicked |= focus::item(ImGui::GetItemID(), {rect, BUTTON_RADIUS}).activated;
    // Only the drawn shape grows. Layout, click area and focus rectangle have already used the
    // original size, and the label is placed from pos, so nothing shifts on hover.
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) rect.Expand(1.0f);

    const bool primary = style == ButtonStyle::Primary;
    const Rgba fill = primary ? palette::ACCENT : palette::SECONDARY_FILL;
    const Rgba border = primary ? palette::ACCENT : palette::BORDER;
    const Rgba text = primary ? palette::BOX_FILL : palette::TEXT;

    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    draw_list->AddRectFilled(rect.Min, rect.Max, to_u32(fill), BUTTON_RADIUS);
    draw_list->AddRect(rect.Min, rect.Max, to_u32(border), BUTTON_RADIUS, 0, 1.0f);

    // Leaves out an identifier suffix: "Save##2" is shown as "Save".
    const std::string_view shown(label, ImGui::FindRenderedTextEnd(label) - label);
    const ImVec2 size = text_size(shown, TEXT_SIZE.button);
    const ImVec2 text_pos(IM_FLOOR(pos.x + (width - size.x) * 0.5f),
                          IM_FLOOR(pos.y + (height - size.y) * 0.5f));
    draw_list->AddText(font(TEXT_SIZE.button), TEXT_SIZE.button, text_pos, to_u32(text), shown.data(),
                       text_end(shown));
    return clicked;
}

void read_only_text_box(const std::string& text, std::string_view hint, float height, const char* id) {
    FramedBox box(TEXT_BOX_LOOK);
    ImGui::BeginChild(id, ImVec2(0.0f, height));
    read_only_text_field("##text", text, hint, BOX_TEXT_LOOK);
    // Needed whatever BeginChild returned, and before box is destroyed, since its destructor draws
    // in the parent window.
    ImGui::EndChild();
}

bool language_menu(const char* id, std::string& code, float width) {
    const std::string before = code;
    StyleScope scope;
    scope.font(TEXT_SIZE.menu)
        .colour(ImGuiCol_FrameBg, palette::WIDGET_WEAK_FILL)
        .var(ImGuiStyleVar_FramePadding,
             ImVec2(ImGui::GetStyle().FramePadding.x, (ROW_HEIGHT - TEXT_SIZE.menu) * 0.5f));

    const std::string widget_id = std::string("##") + id;
    const ImGuiID menu_id = ImGui::GetID(widget_id.c_str());
    // The same identifier BeginCombo derives for its popup, so the list can be queried and opened
    // from here. It relies on the toolkit's internal naming.
    const ImGuiID popup_id = ImHashStr("##ComboPopup", 0, menu_id);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImRect frame(pos, ImVec2(pos.x + width, pos.y + ROW_HEIGHT));
    // The entry marked by the arrow keys while the list is open.
    int& highlight = *ImGui::GetStateStorage()->GetIntRef(popup_id, -1);
    const auto current_index = [&] {
        for (std::size_t i = 0; i < LANGUAGES.size(); ++i) {
            if (LANGUAGES[i].code == code) return static_cast<int>(i);
        }
        // A code that is not in the list starts at the first entry.
        return 0;
    };
    const bool was_open = ImGui::IsPopupOpen(popup_id, ImGuiPopupFlags_None);

    const std::string preview(display_name(code));
    ImGui::SetNextItemWidth(width);
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(FLT_MAX, MENU_POPUP_MAX_HEIGHT));
    const bool open = ImGui::BeginCombo(widget_id.c_str(), preview.c_str());
    // Follows the current language until the list has opened, so the arrow keys start from the
    // chosen entry.
    if (!was_open) highlight = current_index();
    if (open) {
        const int count = static_cast<int>(LANGUAGES.size());
        if (focus::take_key(ImGuiKey_DownArrow)) highlight = (highlight + 1) % count;
        // Adding count first keeps the index from going negative: with five entries, up from 0
        // gives 4.
        if (focus::take_key(ImGuiKey_UpArrow)) highlight = (highlight + count - 1) % count;
        const bool choose = focus::take_key(ImGuiKey_Enter, false) || focus::take_key(ImGuiKey_KeyPadEnter, false) ||
                            focus::take_key(ImGuiKey_Space, false);
        if (choose) code = LANGUAGES[static_cast<std::size_t>(highlight)].code;
        // Escape closes the list and leaves the code as it was. The entries are still drawn for
        // this frame, and EndCombo is still due.
        if (choose || focus::take_key(ImGuiKey_Escape, false)) ImGui::CloseCurrentPopup();
        for (int i = 0; i < count; ++i) {
            const Language& language = LANGUAGES[static_cast<std::size_t>(i)];
            const std::string name(language.display_name);
            const bool selected = language.code == code;
            if (ImGui::Selectable(name.c_str(), selected)) code = language.code;
            if (i == highlight) {
                ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                                    to_u32(palette::ACCENT), 0.0f, 0, 1.0f);
            }
            if (selected) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    // Registered after the menu, in the window that holds it, so a click on it is seen.
    const focus::ItemState focused = focus::item(menu_id, {frame, ImGui::GetStyle().FrameRounding});
    // These keys open a closed list; an open one has already had its turn at them above.
    const bool opens = focused.activated || (focused.focused && (focus::take_key(ImGuiKey_DownArrow) ||
                                                                 focus::take_key(ImGuiKey_UpArrow)));
    // Opening the popup directly bypasses the combo's own check for a disabled area, hence the
    // flag test. The list appears with the next frame's BeginCombo.
    if (opens && !open && (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) == 0) ImGui::OpenPopupEx(popup_id);
    // Picking the current language again reports no change.
    return code != before;
}

// Returns true in a single frame per drag, once the mouse has moved past the toolkit's drag
// threshold; a plain click does not count. The flag in the window's storage remembers that the
// drag was reported and is cleared when the button is released.
bool drag_handle(const char* id, ImVec2 size) {
    const ImGuiID item = ImGui::GetID(id);
    ImGui::InvisibleButton(id, size);
    ImGuiStorage* storage = ImGui::GetStateStorage();
    if (!ImGui::IsItemActive()) {
        storage->SetBool(item, false);
        return false;
    }
    if (!ImGui::IsMouseDragging(ImGuiMouseButton_Left) || storage->GetBool(item)) return false;
    storage->SetBool(item, true);
    return true;
}

void label(std::string_view text, float size, Rgba colour, bool wrap) {
    StyleScope scope;
    scope.font(size).colour(ImGuiCol_Text, colour);
    // Zero means the right edge of the content region, which inside a FramedBox is the padded one.
    if (wrap) ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text_end(text));
    if (wrap) ImGui::PopTextWrapPos();
}

void centred_label(std::string_view text, float size, Rgba colour) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImFont* face = font(size);
    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    float y = start.y;
    for (const std::string_view line : wrap_lines(text, size, width)) {
        const float line_width = text_size(line, size).x;
        draw_list->AddText(face, size, ImVec2(IM_FLOOR(start.x + (width - line_width) * 0.5f), y),
                           to_u32(colour), line.data(), text_end(line));
        y += size;
    }
    // Text drawn straight to the draw list takes no layout space, so the block is reserved here.
    ImGui::Dummy(ImVec2(width, y - start.y));
}

ImVec2 text_size(std::string_view text, float size) {
    return font(size)->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text_end(text));
}

// Returns views into text, which must outlive them. Blanks at the end of each line are dropped.
// Empty text gives no lines, and a final line feed adds none: "a\n" is one line, while "a\n\nb" is
// three.
std::vector<std::string_view> wrap_lines(std::string_view text, float size, float width) {
    std::vector<std::string_view> lines;
    const ImFont* face = font(size);
    // The toolkit's wrap function takes a factor relative to the font's loaded size, not a size.
    const float scale = size / face->FontSize;
    const char* s = text.data();
    const char* const end = text_end(text);
    while (s < end) {
        const char* line_end = static_cast<const char*>(std::memchr(s, '\n', end - s));
        if (line_end == nullptr) line_end = end;
        const char* stop = line_end;
        if (s != line_end) {
            stop = face->CalcWordWrapPositionA(scale, s, line_end, std::max(width, 1.0f));
            // When not even one character fits, takes a whole one, so the loop moves on without
            // splitting a UTF-8 sequence.
            if (stop <= s) stop = s + decode_utf8_at(std::string_view(s, static_cast<std::size_t>(line_end - s)), 0).length;
        }
        const char* trimmed = stop;
        while (trimmed > s && is_blank(trimmed[-1])) --trimmed;
        lines.emplace_back(s, static_cast<std::size_t>(trimmed - s));
        s = stop;
        // After a wrap the next line starts at a word. If only blanks were left before the line
        // feed, they are skipped with it instead of making an empty line.
        if (s < line_end) {
            while (s < line_end && is_blank(*s)) ++s;
            if (s < line_end) continue;
        }
        s = line_end < end ? line_end + 1 : end;
    }
    return lines;
}

std::vector<std::string> fit_lines(std::string_view text, float size, float width, std::size_t max_lines,
                                   bool* cut) {
    const std::vector<std::string_view> wrapped = wrap_lines(text, size, width);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < wrapped.size() && i < max_lines; ++i) lines.emplace_back(wrapped[i]);
    const bool too_long = wrapped.size() > max_lines;
    if (cut != nullptr) *cut = too_long;
    // With max_lines 0 there is no last line to shorten, although cut is set.
    if (!too_long || lines.empty()) return lines;

    static constexpr std::string_view ELLIPSIS = "…";
    std::string& last = lines.back();
    // Drops whole characters until the ellipsis fits too. If it does not fit even alone, the line
    // becomes just the ellipsis.
    while (!last.empty() && text_size(last + std::string(ELLIPSIS), size).x > width) {
        last.resize(previous_char(last, last.size()));
    }
    while (!last.empty() && is_blank(last.back())) last.pop_back();
    last += ELLIPSIS;
    return lines;
}

// Refers to the item submitted last, so it must be called right after it.
void hover_text(std::string_view text) {
    if (!ImGui::IsItemHovered()) return;
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text.data(), text_end(text));
    ImGui::EndTooltip();
}

void gap(float extra) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + extra); }

// A real item, so the space counts towards the content's size at its end, where gap only moves the
// cursor.
void end_gap(float extra) { ImGui::Dummy(ImVec2(0.0f, extra)); }

}  // namespace glimtra::view
