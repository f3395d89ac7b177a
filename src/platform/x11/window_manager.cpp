// The window manager's side of moving, resizing and restoring the window (EWMH and ICCCM).

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "platform/desktop.hpp"

namespace glimtra {
namespace {

// _NET_WM_MOVERESIZE directions.
constexpr long MOVERESIZE_SIZE_BOTTOMRIGHT = 4;
constexpr long MOVERESIZE_MOVE = 8;

bool window_manager_moves_windows(Display* display) {
    static const bool offered = [display] {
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
        return found;
    }();
    return offered;
}

}  // namespace

bool start_desktop_drag(GLFWwindow* glfw_window, DragKind kind, std::pair<int, int> press) {
    Display* display = glfwGetX11Display();
    if (!window_manager_moves_windows(display)) return false;
    XUngrabPointer(display, CurrentTime);

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = glfwGetX11Window(glfw_window);
    event.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = press.first;
    event.xclient.data.l[1] = press.second;
    event.xclient.data.l[2] = kind == DragKind::Move ? MOVERESIZE_MOVE : MOVERESIZE_SIZE_BOTTOMRIGHT;
    event.xclient.data.l[3] = Button1;
    event.xclient.data.l[4] = 1;  // a normal application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    return true;
}

// The window manager owns the pointer during its drag: ask the server.
bool left_button_held(GLFWwindow* glfw_window) {
    Display* display = glfwGetX11Display();
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
    unsigned int buttons = 0;
    XQueryPointer(display, glfwGetX11Window(glfw_window), &root, &child, &root_x, &root_y, &window_x, &window_y,
                  &buttons);
    return (buttons & Button1Mask) != 0;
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
