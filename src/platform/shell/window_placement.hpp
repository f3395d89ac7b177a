#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "main/app/window_shell.hpp"

namespace glimtra {

// How much of the window's title strip (its top 54 points: the margin and the title row, where it
// is dragged) must show on one monitor for the window to count as reachable.
inline constexpr float REACHABLE_TITLE_WIDTH = 160;
inline constexpr float REACHABLE_TITLE_HEIGHT = 36;
inline constexpr float TITLE_STRIP_HEIGHT = 54;

// Where a window with the remembered rectangle `window` opens, given the monitors' work areas:
// its own top-left corner while it is reachable on some monitor; otherwise the nearest work area's
// point closest to it that holds the window (the work area's top-left when the window is larger).
// Without work areas the remembered place stands.
std::pair<float, float> reachable_position(const Rect& window, const std::vector<Rect>& work_areas);

// The work area of the monitor that `window` lies on: the one it shares most with, else the nearest;
// none without work areas.
std::optional<Rect> work_area_of(const Rect& window, const std::vector<Rect>& work_areas);

}  // namespace glimtra
