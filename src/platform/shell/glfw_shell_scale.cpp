/*
 * Bridges the pixels GLFW reports and the points the interface is laid out in, and keeps the font
 * atlas rasterized to match. Scales read from GLFW pass through usable_scale; the other functions
 * divide by the scale they are given, so it must be positive. The font functions need the window's
 * OpenGL context current.
 */
#include "platform/shell/glfw_shell_scale.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/shell/window_placement.hpp"
#include "view/fonts.hpp"

namespace glimtra {

std::vector<Rect> monitor_work_areas(float scale) {
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    std::vector<Rect> areas;
    for (int i = 0; i < count; ++i) {
        int x = 0, y = 0, width = 0, height = 0;
        glfwGetMonitorWorkarea(monitors[i], &x, &y, &width, &height);
        // A monitor that reports no area is left out, so the list can be shorter than GLFW's, or
        // empty.
        if (width > 0 && height > 0) {
            // At scale 2, an area 3840 pixels wide starting at x 1920 becomes 1920 points wide at
            // x 960.
            areas.push_back(Rect{static_cast<float>(x) / scale, static_cast<float>(y) / scale,
                                 static_cast<float>(width) / scale, static_cast<float>(height) / scale});
        }
    }
    return areas;
}

WindowFit fit_on_monitor(std::pair<float, float> size, std::optional<std::pair<float, float>> corner, float scale) {
    const std::vector<Rect> areas = monitor_work_areas(scale);
    std::optional<Rect> area;
    if (corner) {
        area = work_area_of(Rect{corner->first, corner->second, size.first, size.second}, areas);
    } else if (!areas.empty()) {
        // GLFW lists the primary monitor first, so the front area is its own unless it was left
        // out as empty.
        area = areas.front();
    }
    return fit_window_size(size, area ? std::optional{std::pair{area->width, area->height}} : std::nullopt);
}

float usable_scale(float scale) {
    // std::clamp would hand a NaN straight back, so values that are no scale become 1 before it.
    if (!std::isfinite(scale) || scale <= 0.0f) return 1.0f;
    return std::clamp(scale, 0.25f, 8.0f);
}

float screen_content_scale() {
    float x = 1.0f, y = 1.0f;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) glfwGetMonitorContentScale(monitor, &x, &y);
    return usable_scale(x);
}

float window_content_scale(GLFWwindow* window) {
    float x = 1.0f, y = 1.0f;
    glfwGetWindowContentScale(window, &x, &y);
    return usable_scale(x);
}

void scale_gui_frame(GLFWwindow* window, float scale) {
    // GLFW on X11 gives window and framebuffer the same size in pixels, so the backend laid the
    // frame out in pixels at scale 1.
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width) / scale, static_cast<float>(height) / scale);
    io.DisplayFramebufferScale = ImVec2(scale, scale);
    // ImGui marks an absent mouse with -FLT_MAX; divided by 2, it would no longer equal that mark.
    if (io.MousePos.x != -FLT_MAX && io.MousePos.y != -FLT_MAX) {
        io.MousePos = ImVec2(io.MousePos.x / scale, io.MousePos.y / scale);
    }
}

void create_gpu_objects(float scale) {
    if (scale != 1.0f) view::load_fonts(scale);
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    // The atlas lives on the GPU from here on; its pixels need not stay in memory as well.
    ImGui::GetIO().Fonts->ClearTexData();
}

void rebake_fonts(float scale) {
    // The pixels were dropped after the last upload, so the fonts are rasterized again before the
    // new texture is made.
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    view::load_fonts(scale);
    ImGui_ImplOpenGL3_CreateFontsTexture();
    ImGui::GetIO().Fonts->ClearTexData();
}

}  // namespace glimtra
