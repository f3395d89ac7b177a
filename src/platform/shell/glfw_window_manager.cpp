#include "platform/shell/glfw_window_manager.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/desktop.hpp"

namespace glimtra {

void WindowDrag::start_move(float scale) { start(DragKind::Move, scale); }
void WindowDrag::start_resize_bottom_right(float scale) { start(DragKind::ResizeBottomRight, scale); }

// Where the left button went down, on the screen in pixels.
std::pair<int, int> WindowDrag::press_point(float scale) const {
    int x = 0, y = 0;
    glfwGetWindowPos(window_, &x, &y);
    const ImVec2 press = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
    return {x + static_cast<int>(std::lround(press.x * scale)), y + static_cast<int>(std::lround(press.y * scale))};
}

void WindowDrag::start(DragKind kind, float scale) {
    if (start_desktop_drag(window_, kind, press_point(scale))) {
        desktop_drag_ = true;
        return;
    }
    PointerDrag drag;
    drag.kind = kind;
    glfwGetWindowPos(window_, &drag.start_x, &drag.start_y);
    glfwGetWindowSize(window_, &drag.start_width, &drag.start_height);
    std::tie(drag.start_pointer_x, drag.start_pointer_y) = press_point(scale);
    pointer_drag_ = drag;
}

void WindowDrag::follow(std::pair<int, int> minimum) {
    if (!pointer_drag_) return;
    if (glfwGetMouseButton(window_, GLFW_MOUSE_BUTTON_LEFT) != GLFW_PRESS) {
        pointer_drag_.reset();
        return;
    }
    int x = 0, y = 0;
    double cursor_x = 0, cursor_y = 0;
    glfwGetWindowPos(window_, &x, &y);
    glfwGetCursorPos(window_, &cursor_x, &cursor_y);
    const int dx = static_cast<int>(x + cursor_x - pointer_drag_->start_pointer_x);
    const int dy = static_cast<int>(y + cursor_y - pointer_drag_->start_pointer_y);
    if (pointer_drag_->kind == DragKind::Move) {
        glfwSetWindowPos(window_, pointer_drag_->start_x + dx, pointer_drag_->start_y + dy);
    } else {
        glfwSetWindowSize(window_, std::max(pointer_drag_->start_width + dx, minimum.first),
                          std::max(pointer_drag_->start_height + dy, minimum.second));
    }
}

// While the desktop moves or resizes the window it may own the pointer, so the button release
// never reaches us; ask for the real button state instead. GLFW keeps the button pressed in its
// own state until the next real press.
void WindowDrag::release_stuck_mouse_button() {
    if (desktop_drag_ && !left_button_held(window_)) {
        desktop_drag_ = false;
        left_button_released_unseen_ = true;
    }
    if (left_button_released_unseen_) ImGui::GetIO().MouseDown[ImGuiMouseButton_Left] = false;
}

}  // namespace glimtra
