#pragma once

#include <optional>
#include <utility>

struct GLFWwindow;

namespace glimtra {

// Moves and resizes of the window by the pointer: the window manager carries them out when it
// offers to (_NET_WM_MOVERESIZE); without one that does, the window follows the pointer here,
// frame by frame. Both start where the left button went down, not where the pointer has got to
// by the time the toolkit calls it a drag.
class WindowDrag {
public:
    explicit WindowDrag(GLFWwindow* window) : window_(window) {}

    // At `scale` pixels per point.
    void start_move(float scale);
    void start_resize_bottom_right(float scale);
    // At the start of each frame: the window follows our own drag, not below `minimum` pixels.
    void follow(std::pair<int, int> minimum);
    // After the platform backend's NewFrame: a button release that the window manager's drag kept
    // from us reaches the toolkit.
    void release_stuck_mouse_button();
    // A left button event arrived: the toolkit sees that button as the window system reports it.
    void on_left_button() { left_button_released_unseen_ = false; }
    bool active() const { return pointer_drag_.has_value() || window_manager_drag_; }

private:
    // A move or resize that we carry out ourselves.
    struct PointerDrag {
        long direction = 0;
        double start_pointer_x = 0, start_pointer_y = 0;
        int start_x = 0, start_y = 0, start_width = 0, start_height = 0;
    };

    void start(long direction, float scale);
    std::pair<int, int> press_point(float scale) const;
    bool window_manager_moves_windows();

    GLFWwindow* window_;
    std::optional<PointerDrag> pointer_drag_;
    bool window_manager_drag_ = false;
    bool left_button_released_unseen_ = false;
    std::optional<bool> window_manager_support_;
};

// Brings a minimized window back without taking the keyboard focus from the program that has it;
// nothing when the window shows.
void show_without_focus(GLFWwindow* window);

}  // namespace glimtra
