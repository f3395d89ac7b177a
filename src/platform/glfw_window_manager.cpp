#include "platform/glfw_window_manager.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace glimtra {
namespace {

// _NET_WM_MOVERESIZE directions.
constexpr long MOVERESIZE_SIZE_BOTTOMRIGHT = 4;
constexpr long MOVERESIZE_MOVE = 8;

}  // namespace

void WindowDrag::start_move(float scale) { start(MOVERESIZE_MOVE, scale); }
void WindowDrag::start_resize_bottom_right(float scale) { start(MOVERESIZE_SIZE_BOTTOMRIGHT, scale); }

bool WindowDrag::window_manager_moves_windows() {
    if (window_manager_support_) return *window_manager_support_;
    Display* display = glfwGetX11Display();
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    const Atom moveresize = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM, &type,
                           &format, &count, &remaining, &data) == Success &&
        data) {
        if (type == XA_ATOM && format == 32) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            found = std::find(atoms, atoms + count, moveresize) != atoms + count;
        }
        XFree(data);
    }
    window_manager_support_ = found;
    return found;
}

// Where the left button went down, on the screen in pixels.
std::pair<int, int> WindowDrag::press_point(float scale) const {
    int x = 0, y = 0;
    glfwGetWindowPos(window_, &x, &y);
    const ImVec2 press = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
    return {x + static_cast<int>(std::lround(press.x * scale)), y + static_cast<int>(std::lround(press.y * scale))};
}

void WindowDrag::start(long direction, float scale) {
    if (window_manager_moves_windows()) {
        Display* display = glfwGetX11Display();
        const Window window = glfwGetX11Window(window_);
        const auto [root_x, root_y] = press_point(scale);
        XUngrabPointer(display, CurrentTime);

        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = root_x;
        event.xclient.data.l[1] = root_y;
        event.xclient.data.l[2] = direction;
        event.xclient.data.l[3] = Button1;
        event.xclient.data.l[4] = 1;  // a normal application
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XFlush(display);
        window_manager_drag_ = true;
        return;
    }

    PointerDrag drag;
    drag.direction = direction;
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
    if (pointer_drag_->direction == MOVERESIZE_MOVE) {
        glfwSetWindowPos(window_, pointer_drag_->start_x + dx, pointer_drag_->start_y + dy);
    } else {
        glfwSetWindowSize(window_, std::max(pointer_drag_->start_width + dx, minimum.first),
                          std::max(pointer_drag_->start_height + dy, minimum.second));
    }
}

// While the window manager moves or resizes the window it owns the pointer, so the button release
// never reaches us; ask the server for the real button state instead.
// GLFW keeps the button pressed in its own state until the next real press.
void WindowDrag::release_stuck_mouse_button() {
    if (window_manager_drag_) {
        Display* display = glfwGetX11Display();
        Window root = 0, child = 0;
        int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
        unsigned int buttons = 0;
        XQueryPointer(display, glfwGetX11Window(window_), &root, &child, &root_x, &root_y, &window_x, &window_y,
                      &buttons);
        if ((buttons & Button1Mask) == 0) {
            window_manager_drag_ = false;
            left_button_released_unseen_ = true;
        }
    }
    if (left_button_released_unseen_) ImGui::GetIO().MouseDown[ImGuiMouseButton_Left] = false;
}

// A window manager focuses a window that comes back from minimized, unless the window says it
// takes no keyboard input (ICCCM WM_HINTS): so it says that while it is mapped again, and takes
// input again once it shows. The hints reach the window manager in the order they were set.
void show_without_focus(GLFWwindow* glfw_window) {
    if (glfwGetWindowAttrib(glfw_window, GLFW_ICONIFIED) != GLFW_TRUE) return;
    Display* display = glfwGetX11Display();
    const Window window = glfwGetX11Window(glfw_window);
    const auto set_input = [&](bool input) {
        XWMHints* hints = XGetWMHints(display, window);
        XWMHints fresh{};
        XWMHints* target = hints != nullptr ? hints : &fresh;
        target->flags |= InputHint;
        target->input = input ? True : False;
        XSetWMHints(display, window, target);
        if (hints != nullptr) XFree(hints);
    };
    set_input(false);
    glfwRestoreWindow(glfw_window);  // maps the window and waits until it shows
    set_input(true);
    XFlush(display);
}

}  // namespace glimtra
