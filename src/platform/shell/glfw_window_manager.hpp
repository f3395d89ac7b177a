#pragma once

#include <optional>
#include <utility>

#include "platform/desktop.hpp"

struct GLFWwindow;

namespace glimtra {

// Moves and resizes of the window by the pointer: the desktop carries them out when it offers
// to; without that, the window follows the pointer here, frame by frame. Both start where the left button went down, not where the pointer has got to
// by the time the toolkit calls it a drag.
class WindowDrag {
public:
    explicit WindowDrag(GLFWwindow* window) : window_(window) {}

    // At `scale` pixels per point.
    void start_move(float scale);
    void start_resize_bottom_right(float scale);
    // At the start of each frame: the window follows our own drag, not below `minimum` pixels.
    void follow(std::pair<int, int> minimum);
    // After the platform backend's NewFrame: a button release that the desktop's drag kept
    // from us reaches the toolkit.
    void release_stuck_mouse_button();
    // A left button event arrived: the toolkit sees that button as the window system reports it.
    void on_left_button() { left_button_released_unseen_ = false; }
    bool active() const { return pointer_drag_.has_value() || desktop_drag_; }

private:
    // A move or resize that we carry out ourselves.
    struct PointerDrag {
        DragKind kind = DragKind::Move;
        double start_pointer_x = 0, start_pointer_y = 0;
        int start_x = 0, start_y = 0, start_width = 0, start_height = 0;
    };

    void start(DragKind kind, float scale);
    std::pair<int, int> press_point(float scale) const;

    GLFWwindow* window_;
    std::optional<PointerDrag> pointer_drag_;
    bool desktop_drag_ = false;
    bool left_button_released_unseen_ = false;
};

}  // namespace glimtra
