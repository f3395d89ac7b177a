/*
 * Sets up the toolkit's look for the current context: the built-in dark style is the base, and
 * palette colours, spacing and scrollbar width are written over it. prepare_interface adds the
 * file settings and the fonts.
 */
#include "view/theme.hpp"

#include "view/fonts.hpp"
#include "view/view.hpp"

namespace glimtra::view {

void apply_theme() {
    // Fills the whole colour table, so it has to come before the assignments below; entries not
    // named there keep these values.
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    ImVec4* colours = style.Colors;

    colours[ImGuiCol_Text] = to_vec4(palette::TEXT);
    colours[ImGuiCol_CheckMark] = to_vec4(palette::TEXT);
    colours[ImGuiCol_FrameBg] = to_vec4(palette::WIDGET_FILL);
    colours[ImGuiCol_FrameBgHovered] = to_vec4(palette::HOVER_FILL);
    colours[ImGuiCol_FrameBgActive] = to_vec4(palette::HOVER_FILL);
    colours[ImGuiCol_Button] = to_vec4(palette::WIDGET_WEAK_FILL);
    colours[ImGuiCol_ButtonHovered] = to_vec4(palette::HOVER_FILL);
    colours[ImGuiCol_ButtonActive] = to_vec4(palette::HOVER_FILL);
    colours[ImGuiCol_Header] = to_vec4(palette::SELECTION);
    colours[ImGuiCol_HeaderHovered] = to_vec4(palette::HOVER_FILL);
    colours[ImGuiCol_HeaderActive] = to_vec4(palette::SELECTION);
    colours[ImGuiCol_TextSelectedBg] = to_vec4(palette::SELECTION);
    colours[ImGuiCol_PopupBg] = to_vec4(palette::WIDGET_FILL);
    // Windows and child areas paint no background, so what is drawn beneath them, such as a box
    // fill, shows through.
    colours[ImGuiCol_WindowBg] = to_vec4(palette::TRANSPARENT);
    colours[ImGuiCol_ChildBg] = to_vec4(palette::TRANSPARENT);

    style.ItemSpacing = ImVec2(8.0f, 7.0f);
    style.FramePadding = ImVec2(9.0f, 5.0f);
    // The toolkit insets the grab by 3 points on each side: a 14-point bar has an 8-point grab.
    style.ScrollbarSize = 14.0f;
    colours[ImGuiCol_ScrollbarBg] = to_vec4(palette::TRANSPARENT);
    colours[ImGuiCol_ScrollbarGrab] = to_vec4(palette::SLIDER_RAIL);
    colours[ImGuiCol_ScrollbarGrabHovered] = to_vec4(palette::SECONDARY_TEXT);
    colours[ImGuiCol_ScrollbarGrabActive] = to_vec4(palette::ACCENT);
}

void prepare_interface() {
    ImGuiIO& io = ImGui::GetIO();
    // A null name stops the toolkit from loading and saving window settings on disk.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    apply_theme();
    load_fonts();
}

}  // namespace glimtra::view
