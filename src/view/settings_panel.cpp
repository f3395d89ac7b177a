/*
 * Draws the row with the interface language menu and the settings button, and the panel which that
 * button shows or hides. Both read the app's settings: a control works on a local copy, and its
 * value goes back through a setter on App, with the window shell told when the title or the
 * always-on-top state must follow. The check boxes and the opacity slider pair an ImGui widget
 * with the focus module, through which they answer the keyboard.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "main/app/version.hpp"
#include "view/focus.hpp"
#include "view/fonts.hpp"
#include "view/panels.hpp"
#include "view/theme.hpp"
#include "view/widgets.hpp"

namespace glimtra::view {
namespace {

constexpr float LANGUAGE_MENU_WIDTH = 115.0f;
const ImVec2 SETTINGS_BUTTON(100.0f, 34.0f);
constexpr FrameLook PANEL_LOOK{palette::SETTINGS_FILL, std::nullopt, 10.0f, 12.0f};
// Vertical frame padding, so a box is as tall as a line of text plus 4 points.
constexpr float CHECK_BOX_PADDING = 2.0f;
const ImVec2 SLIDER(170.0f, 24.0f);
constexpr float HANDLE_RADIUS = 10.0f;
constexpr float RAIL_THICKNESS = 8.0f;
constexpr float KEY_STEP = 0.01f;  // one percent per arrow key

// The toolkit's slider supplies the behaviour; the rail and the round handle are painted here.
void opacity_slider(float& opacity) {
    // Negated so that NaN, which fails the comparison, also becomes MIN_OPACITY.
    if (!(opacity >= MIN_OPACITY)) opacity = MIN_OPACITY;
    if (opacity > MAX_OPACITY) opacity = MAX_OPACITY;

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    {
        StyleScope scope;
        // The toolkit's frame and grab are made invisible but still take the pointer. The padding
        // brings a body-size line of text up to SLIDER.y, and the grab is as wide as the painted
        // handle, so that dragging matches what is seen.
        scope.colour(ImGuiCol_FrameBg, palette::TRANSPARENT)
            .colour(ImGuiCol_FrameBgHovered, palette::TRANSPARENT)
            .colour(ImGuiCol_FrameBgActive, palette::TRANSPARENT)
            .colour(ImGuiCol_SliderGrab, palette::TRANSPARENT)
            .colour(ImGuiCol_SliderGrabActive, palette::TRANSPARENT)
            .var(ImGuiStyleVar_FramePadding, ImVec2(0.0f, (SLIDER.y - TEXT_SIZE.body) * 0.5f))
            .var(ImGuiStyleVar_GrabMinSize, 2.0f * HANDLE_RADIUS);
        ImGui::SetNextItemWidth(SLIDER.x);
        // The empty format leaves out the number, which draw_settings_panel writes beside the
        // slider. NoInput keeps Ctrl+click from turning the slider into a text box.
        ImGui::SliderFloat("##opacity", &opacity, MIN_OPACITY, MAX_OPACITY, "",
                           ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput);
    }
    const ImRect rect(pos, ImVec2(pos.x + SLIDER.x, pos.y + SLIDER.y));
    if (focus::item(ImGui::GetItemID(), {rect, SLIDER.y * 0.5f}).focused) {
        if (focus::take_key(ImGuiKey_LeftArrow) || focus::take_key(ImGuiKey_DownArrow)) opacity -= KEY_STEP;
        if (focus::take_key(ImGuiKey_RightArrow) || focus::take_key(ImGuiKey_UpArrow)) opacity += KEY_STEP;
        // Key steps are added after the slider's own clamp, so the range is enforced again.
        opacity = std::clamp(opacity, MIN_OPACITY, MAX_OPACITY);
    }
    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();

    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    const float centre_y = pos.y + SLIDER.y * 0.5f;
    draw_list->AddRectFilled(ImVec2(pos.x, centre_y - RAIL_THICKNESS * 0.5f),
                             ImVec2(pos.x + SLIDER.x, centre_y + RAIL_THICKNESS * 0.5f),
                             to_u32(palette::SLIDER_RAIL), RAIL_THICKNESS * 0.5f);
    // Where the toolkit maps the pointer: 2 points of grab padding, then the grab's half width.
    constexpr float GRAB_PADDING = 2.0f;
    const float t = (opacity - MIN_OPACITY) / (MAX_OPACITY - MIN_OPACITY);
    // The distance the handle's centre can travel: 170 - 4 - 20 = 146 points. At t = 0.5 the
    // centre lies 2 + 10 + 73 = 85 points from the left, the middle of the slider.
    const float usable = SLIDER.x - 2.0f * GRAB_PADDING - 2.0f * HANDLE_RADIUS;
    const ImVec2 centre(pos.x + GRAB_PADDING + HANDLE_RADIUS + t * usable, centre_y);
    const Rgba fill = active ? palette::ACCENT : hovered ? palette::HOVER_FILL : palette::SLIDER_RAIL;
    draw_list->AddCircleFilled(centre, HANDLE_RADIUS, to_u32(fill), 24);
    draw_list->AddCircle(centre, HANDLE_RADIUS, to_u32(palette::TEXT), 24, 1.0f);
}

// A check box of the panel; true when the user changed it.
bool check_box(std::string_view text, const char* id, bool& value) {
    StyleScope scope;
    scope.var(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, CHECK_BOX_PADDING));
    // The unticked box gets a border, so that it shows against the panel.
    scope.var(ImGuiStyleVar_FrameBorderSize, 1.0f).colour(ImGuiCol_Border, palette::SLIDER_RAIL);
    // The ids passed in start with "##", so ImGui hides them, yet they keep boxes with the same
    // text apart.
    const std::string label = std::string(text) + id;
    bool changed = ImGui::Checkbox(label.c_str(), &value);
    const ImRect rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    // Keyboard activation arrives apart from the toolkit's click, so the value is flipped here and
    // reported as a change in the same way.
    if (focus::item(ImGui::GetItemID(), {rect, ImGui::GetStyle().FrameRounding}).activated) {
        value = !value;
        changed = true;
    }
    return changed;
}

}  // namespace

void draw_settings_row(App& app, WindowShell& shell, bool busy, const LocaleTexts& texts) {
    CentredRow row;
    const std::string_view language_label = texts.text("AppLanguage");
    const ImVec2 label_size = text_size(language_label, TEXT_SIZE.interface_language_label);
    row.place(0.0f, label_size.y);
    label(language_label, TEXT_SIZE.interface_language_label, palette::SECONDARY_TEXT);

    row.place(label_size.x + ImGui::GetStyle().ItemSpacing.x, ROW_HEIGHT);
    bool changed = false;
    {
        DisabledScope disabled(busy);
        std::string language = app.settings().app_language;
        changed = language_menu("app-language", language, LANGUAGE_MENU_WIDTH);
        if (changed) app.set_app_language(std::move(language));
    }
    if (changed) {
        // The title is read from the app after the change, as `texts` was handed in before it.
        const LocaleTexts& chosen = app.interface_texts();
        shell.set_title(std::string(chosen.text("Title")) + " · v" + std::string(VERSION));
    }

    // Measured back from the row's full width, so the button ends at the right edge.
    row.place(row.width() - SETTINGS_BUTTON.x, SETTINGS_BUTTON.y);
    const std::string settings_label = std::string(texts.text("Settings")) + "##settings";
    if (styled_button(settings_label.c_str(), ButtonStyle::Secondary, SETTINGS_BUTTON.x, SETTINGS_BUTTON.y)) {
        app.show_settings_panel(!app.settings_panel_open());
    }
}

void draw_settings_panel(App& app, WindowShell& shell, const LocaleTexts& texts) {
    FramedBox panel(PANEL_LOOK);
    // The body runs on a frame where the box changed, so the shell is not called while nothing
    // happens.
    if (bool pin = app.settings().pin; check_box(texts.text("Pin"), "##pin", pin)) {
        app.set_pin(pin);
        shell.set_always_on_top(pin);
    }
    {
        CentredRow row;
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        const std::string_view opacity_label = texts.text("Opacity");
        const ImVec2 label_size = text_size(opacity_label, TEXT_SIZE.body);
        row.place(0.0f, label_size.y);
        label(opacity_label, TEXT_SIZE.body, palette::TEXT);

        const float slider_x = label_size.x + spacing;
        row.place(slider_x, SLIDER.y);
        float opacity = app.settings().background_opacity;
        opacity_slider(opacity);
        // Stored on each frame, changed or not, so a value out of range is also written back
        // corrected.
        app.set_background_opacity(opacity);

        // Rounded because the cast alone would cut: 84.7 gives 85%, not 84%.
        const std::string percent = std::to_string(static_cast<int>(std::lround(opacity * 100.0f))) + "%";
        row.place(slider_x + SLIDER.x + spacing, text_size(percent, TEXT_SIZE.body).y);
        label(percent, TEXT_SIZE.body, palette::TEXT);
    }
    if (bool one_line = app.settings().copy_one_line; check_box(texts.text("OneLine"), "##one-line", one_line)) {
        app.set_copy_one_line(one_line);
    }
    label(texts.text("Privacy"), TEXT_SIZE.privacy, palette::SECONDARY_TEXT, true);
    if (app.hotkey_reach() == HotkeyReach::XProgramsOnly) {
        label(texts.text("WaylandShortcuts"), TEXT_SIZE.privacy, palette::SECONDARY_TEXT, true);
    } else if (app.hotkey_reach() == HotkeyReach::DesktopShortcuts) {
        label(texts.text("DesktopShortcutsBound"), TEXT_SIZE.privacy, palette::SECONDARY_TEXT, true);
    } else if (app.hotkey_reach() == HotkeyReach::DesktopShortcutsWithoutKeys) {
        label(texts.text("DesktopShortcutsWithoutKeys"), TEXT_SIZE.privacy, palette::SECONDARY_TEXT, true);
    }
    const DailyUsage& usage = app.daily_usage();
    // The stored count belongs to one date. A count of 1200 from yesterday shows as 0 today,
    // without the record being changed here.
    const std::uint64_t today = usage.date == local_date_today() ? usage.characters : 0;
    label(texts.format("QuotaToday", {std::to_string(today), std::to_string(ANONYMOUS_DAILY_CHARACTERS)}),
          TEXT_SIZE.privacy, palette::SECONDARY_TEXT, true);
}

}  // namespace glimtra::view
