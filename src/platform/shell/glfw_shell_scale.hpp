#pragma once

// The window shell on the screen: its monitors and their scale. The interface is laid out in
// logical points; the window, its framebuffer and the font atlas are in physical pixels, `scale`
// pixels to a point.

#include <optional>
#include <utility>
#include <vector>

#include "main/app/startup.hpp"
#include "main/app/window_shell.hpp"

struct GLFWwindow;

namespace glimtra {

// The monitors' work areas, in points at `scale` pixels per point.
std::vector<Rect> monitor_work_areas(float scale);

// The size and the smallest size of a window of `size` points whose top-left corner is at
// `corner`, on the monitor it opens on (the primary one without a place).
WindowFit fit_on_monitor(std::pair<float, float> size, std::optional<std::pair<float, float>> corner, float scale);

// Scales between about 0.25 and 8 are taken; anything beyond is treated as the nearest bound.
float usable_scale(float scale);

// The scale that GLFW reports for the screen before a window exists, and for the window (on X11 Xft.dpi / 96, 1 without it).
float screen_content_scale();
float window_content_scale(GLFWwindow* window);

// After the platform backend's NewFrame: the GUI sees the window's size and the mouse in points
// and draws onto the framebuffer at `scale`.
void scale_gui_frame(GLFWwindow* window, float scale);

// Before the first frame: the renderer's GPU objects, with the fonts rasterized for `scale`.
void create_gpu_objects(float scale);

// Between frames: rasterizes the fonts for a new `scale` and puts the new atlas on the GPU.
void rebake_fonts(float scale);

}  // namespace glimtra
