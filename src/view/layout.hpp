#pragma once

#include <imgui.h>

namespace glimtra::view {

// Window names of the panels that make up the interface.
inline constexpr const char* STATUS_BAR_WINDOW = "##status-bar";
inline constexpr const char* MAIN_PANEL_WINDOW = "##main-panel";
inline constexpr const char* RESIZE_GRIP_WINDOW = "##resize-grip";

// The panels cover the window; they neither move, resize, scroll nor keep settings.
inline constexpr ImGuiWindowFlags PANEL_WINDOW_FLAGS =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
    ImGuiWindowFlags_NoScrollWithMouse;

}  // namespace glimtra::view
