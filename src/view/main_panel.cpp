/*
 * Lays out the interface's main panel, from the title bar over the settings and the mode switch
 * down to the card with the current mode's content. The panel fills the viewport down to the
 * status bar, and the card is a scrolling child that takes the height left over. The sections are
 * drawn between focus::begin_frame and focus::end_frame, and Escape is looked at only after all of
 * them. Changes go straight to App or WindowShell while drawing, so a section sees what the ones
 * above it changed in the same frame. The resize grip follows as a separate window.
 */
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "main/app/version.hpp"
#include "view/focus.hpp"
#include "view/fonts.hpp"
#include "view/layout.hpp"
#include "view/panels.hpp"
#include "view/theme.hpp"
#include "view/view.hpp"
#include "view/widgets.hpp"

namespace glimtra::view {
namespace {

// Also the distance of the resize grip from the panel's edges, so that the grip sits at the inner
// corner of the padding.
constexpr float PANEL_PADDING = 18.0f;
const ImVec2 BADGE_CELL(32.0f, 36.0f);
constexpr float BADGE_RADIUS = 8.0f;
constexpr float TITLE_BUTTON = 32.0f;
constexpr float MODE_BUTTON_HEIGHT = 44.0f;
constexpr float MODE_GAP = 8.0f;
constexpr float MODE_RADIUS = 10.0f;
constexpr float GRIP_SIZE = 14.0f;
constexpr float GRIP_MARK_INSET = 2.0f;
// Both reaches must stay below GRIP_SIZE, or the grip's small window would clip the strokes.
constexpr float GRIP_MARK_LONG = 11.0f;
constexpr float GRIP_MARK_SHORT = 6.0f;
constexpr FrameLook CARD_LOOK{palette::CARD_FILL, palette::BORDER, 14.0f, 16.0f};

void draw_badge(const CentredRow& row) {
    row.place(0.0f, BADGE_CELL.y);
    const ImVec2 cell = ImGui::GetCursorScreenPos();
    // Reserves the cell in the layout; the badge is then painted over it by hand.
    ImGui::Dummy(BADGE_CELL);
    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    // The insets turn the cell of 32 by 36 into a square of 30 by 30.
    draw_list->AddRectFilled(ImVec2(cell.x + 1.0f, cell.y + 3.0f),
                             ImVec2(cell.x + BADGE_CELL.x - 1.0f, cell.y + BADGE_CELL.y - 3.0f),
                             to_u32(palette::BADGE), BADGE_RADIUS);
    constexpr std::string_view LETTER = "G";
    const ImVec2 size = text_size(LETTER, TEXT_SIZE.badge_letter);
    draw_list->AddText(font(TEXT_SIZE.badge_letter), TEXT_SIZE.badge_letter,
                       ImVec2(IM_FLOOR(cell.x + (BADGE_CELL.x - size.x) * 0.5f),
                              IM_FLOOR(cell.y + (BADGE_CELL.y - size.y) * 0.5f)),
                       to_u32(palette::ACCENT), LETTER.data(), LETTER.data() + LETTER.size());
}

void draw_title_bar(WindowShell& shell, const LocaleTexts& texts) {
    CentredRow row;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    draw_badge(row);

    const std::string_view title = texts.text("Title");
    const ImVec2 title_size = text_size(title, TEXT_SIZE.title);
    const float title_x = BADGE_CELL.x + spacing;
    row.place(title_x, title_size.y);
    // Kept before the drag handle is placed, because that item moves the cursor. The title is then
    // painted over the handle, which is just as large, so the window is moved by the title's text.
    const ImVec2 title_pos = ImGui::GetCursorScreenPos();
    if (drag_handle("title", title_size)) shell.start_move();
    ImGui::GetWindowDrawList()->AddText(font(TEXT_SIZE.title), TEXT_SIZE.title, title_pos, to_u32(palette::TEXT),
                                        title.data(), title.data() + title.size());

    // Minimize comes first, so that Tab reaches the two buttons in the order they are seen.
    const float close_x = row.width() - TITLE_BUTTON;
    // In a row 600 wide with a spacing of 8, close starts at 568 and minimize at 528. The version
    // below is set to end at 520, whatever its width.
    const float minimize_x = close_x - spacing - TITLE_BUTTON;
    row.place(minimize_x, TITLE_BUTTON);
    if (styled_button("—##minimize", ButtonStyle::Secondary, TITLE_BUTTON, TITLE_BUTTON)) {
        shell.minimize();
    }
    hover_text(texts.text("Minimize"));

    row.place(close_x, TITLE_BUTTON);
    if (styled_button("×##close", ButtonStyle::Secondary, TITLE_BUTTON, TITLE_BUTTON)) shell.close();
    hover_text(texts.text("Close"));

    const std::string version = "v" + std::string(VERSION);
    const ImVec2 version_size = text_size(version, TEXT_SIZE.version);
    row.place(minimize_x - spacing - version_size.x, version_size.y);
    label(version, TEXT_SIZE.version, palette::SECONDARY_TEXT);
}

// What the first pass over the mode switch leaves for the second: `min` is the button's top left
// corner on the screen, and `lively` tells whether it is hovered or held.
struct ModeButton {
    Mode mode;
    ImVec2 min;
    bool lively = false;
};

void draw_mode_switch(App& app, const LocaleTexts& texts) {
    CentredRow row(MODE_BUTTON_HEIGHT);
    // A row 408 wide gives two buttons of 200, the second starting at 208.
    const float width = (row.width() - MODE_GAP) * 0.5f;
    const ImVec2 size(width, MODE_BUTTON_HEIGHT);

    // Both clicks are taken before anything is painted, so the switch shows the new mode at once.
    ModeButton buttons[] = {{Mode::Screen, {}}, {Mode::Reply, {}}};
    for (ModeButton& button : buttons) {
        row.place(button.mode == Mode::Screen ? 0.0f : width + MODE_GAP, MODE_BUTTON_HEIGHT);
        button.min = ImGui::GetCursorScreenPos();
        // The ID is built from the mode and not from the translated label, so it does not change
        // with the interface language.
        const std::string id = std::string(mode_name(button.mode)) + "-mode";
        bool clicked = ImGui::InvisibleButton(id.c_str(), size);
        // Must be asked now, as these queries refer to the last item and the next round replaces
        // it.
        button.lively = ImGui::IsItemHovered() || ImGui::IsItemActive();
        const ImRect rect(button.min, ImVec2(button.min.x + size.x, button.min.y + size.y));
        clicked |= focus::item(ImGui::GetItemID(), {rect, MODE_RADIUS}).activated;
        if (clicked) app.set_mode(button.mode);
    }

    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    for (const ModeButton& button : buttons) {
        const bool active = app.mode() == button.mode;
        ImRect rect(button.min, ImVec2(button.min.x + size.x, button.min.y + size.y));
        // A lively button grows by 1 on each side. Its label is still centred on the unexpanded
        // size, so the text does not shift under the pointer.
        if (button.lively) rect.Expand(1.0f);
        draw_list->AddRectFilled(rect.Min, rect.Max,
                                 to_u32(active ? palette::ACTIVE_MODE_FILL : palette::INACTIVE_MODE_FILL),
                                 MODE_RADIUS);
        draw_list->AddRect(rect.Min, rect.Max,
                           to_u32(active ? palette::ACTIVE_MODE_BORDER : palette::BORDER), MODE_RADIUS,
                           0, 1.0f);
        const std::string_view text = texts.text(button.mode == Mode::Screen ? TextKey("Screen") : TextKey("Reply"));
        const ImVec2 text_extent = text_size(text, TEXT_SIZE.mode_label);
        draw_list->AddText(font(TEXT_SIZE.mode_label), TEXT_SIZE.mode_label,
                           ImVec2(IM_FLOOR(button.min.x + (size.x - text_extent.x) * 0.5f),
                                  IM_FLOOR(button.min.y + (size.y - text_extent.y) * 0.5f)),
                           to_u32(active ? palette::ACCENT : palette::SECONDARY_TEXT), text.data(),
                           text.data() + text.size());
    }
}

void draw_card(App& app, WindowShell& shell, bool busy, const LocaleTexts& texts) {
    // A size of zero takes all the room left in the panel. EndChild must follow whatever
    // BeginChild returns, so the result is not needed.
    ImGui::BeginChild("content-area", ImVec2(0.0f, 0.0f));
    {
        FramedBox card(CARD_LOOK);
        app.note_recognized_text_focus(false);  // until the screen panel finds it focused
        draw_language_row(app, busy, texts);
        gap(16.0f);
        if (app.mode() == Mode::Reply) {
            draw_reply_panel(app, busy, texts);
        } else {
            draw_screen_panel(app, shell, busy, texts);
        }
        draw_translation_output(app, texts);
    }
    // Called after the framed box has closed, so that what the box adds at its end counts as room
    // below the log, and before EndChild, while the scrolling area is still the current window.
    note_room_below_log();
    ImGui::EndChild();
}

// The grip lives in a window of its own above the panel, so that it wins over the content area.
void draw_resize_grip(WindowShell& shell, ImVec2 corner) {
    ImGui::SetNextWindowPos(ImVec2(corner.x - GRIP_SIZE, corner.y - GRIP_SIZE));
    ImGui::SetNextWindowSize(ImVec2(GRIP_SIZE, GRIP_SIZE));
    // Without these the window would be larger than the grip: the toolkit's default minimum size
    // exceeds 14 points, and padding would push the handle away from the corner. Begin reads them,
    // so they are popped right after it.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin(RESIZE_GRIP_WINDOW, nullptr,
                 PANEL_WINDOW_FLAGS | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::PopStyleVar(3);
    // Kept in front of the panel and its content area, though never in front of an open popup.
    if (!ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) {
        // Repeated in each frame without an open popup, because a click on another window can
        // change the order.
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    }
    if (drag_handle("resize-grip", ImVec2(GRIP_SIZE, GRIP_SIZE))) shell.start_resize_bottom_right();
    // The active test keeps the resize cursor while dragging, even when the pointer has left the
    // grip.
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNWSE);
    // Two short diagonal strokes in the corner show where to take hold.
    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    // With the corner at (100, 100) the long stroke runs from (89, 98) to (98, 89) and the short
    // one from (94, 98) to (98, 94).
    for (const float reach : {GRIP_MARK_LONG, GRIP_MARK_SHORT}) {
        draw_list->AddLine(ImVec2(corner.x - reach, corner.y - GRIP_MARK_INSET),
                           ImVec2(corner.x - GRIP_MARK_INSET, corner.y - reach), to_u32(palette::SLIDER_RAIL), 1.0f);
    }
    ImGui::End();
}

}  // namespace

// The status bar must be begun earlier in the same frame. The toolkit clears a window's Active
// flag at the start of each frame, so a bar drawn later, or not at all, leaves the panel the full
// height of the viewport. In a viewport 700 high with the bar starting at 660, the panel is 660
// high.
void draw_main_panel(App& app, WindowShell& shell, bool busy, const LocaleTexts& texts) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    float bottom = viewport->Pos.y + viewport->Size.y;
    if (const ImGuiWindow* bar = ImGui::FindWindowByName(STATUS_BAR_WINDOW); bar != nullptr && bar->Active) {
        bottom = bar->Pos.y;
    }
    const ImVec2 size(viewport->Size.x, bottom - viewport->Pos.y);
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(size);

    Rgba background = palette::PANEL_BACKGROUND;
    // The opacity setting goes into the window's background colour alone, so text and controls
    // keep their own colours.
    background.a = panel_background_alpha(app.settings().background_opacity);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_vec4(background));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(PANEL_PADDING, PANEL_PADDING));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::Begin(MAIN_PANEL_WINDOW, nullptr, PANEL_WINDOW_FLAGS);
    // Begin has already used the padding, border and rounding; popping them here keeps them from
    // the child windows and popups opened by the sections.
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
    focus::begin_frame();

    draw_title_bar(shell, texts);
    gap(10.0f);
    draw_settings_row(app, shell, busy, texts);
    // Asked after the settings row is drawn, so that a change made there takes effect in this
    // frame.
    if (app.settings_panel_open()) {
        gap(8.0f);
        draw_settings_panel(app, shell, texts);
    }
    gap(16.0f);
    draw_mode_switch(app, texts);
    gap(12.0f);
    draw_card(app, shell, busy, texts);
    // Escape that no open menu took closes the settings panel.
    if (app.settings_panel_open() && focus::take_key(ImGuiKey_Escape, false)) app.show_settings_panel(false);
    // Otherwise it gives up the job in flight.
    if (busy && focus::take_key(ImGuiKey_Escape, false)) app.cancel_job();
    // Stays below the Escape checks, which take their key within the same focus frame as the
    // sections.
    focus::end_frame();
    ImGui::End();

    // With a panel of 600 by 660 at the origin the corner is (582, 642), and the grip's window
    // starts at (568, 628).
    draw_resize_grip(shell, ImVec2(viewport->Pos.x + size.x - PANEL_PADDING,
                                   viewport->Pos.y + size.y - PANEL_PADDING));
}

}  // namespace glimtra::view
