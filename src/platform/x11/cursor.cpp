#include "platform/x11/cursor.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

namespace glimtra {

DiagonalResizeCursor::~DiagonalResizeCursor() {
    if (cursor_ != 0) XFreeCursor(glfwGetX11Display(), cursor_);
}

void DiagonalResizeCursor::show() {
    Display* display = glfwGetX11Display();
    if (cursor_ == 0) {
        cursor_ = XCreateFontCursor(display, XC_bottom_right_corner);
        // Named like a cursor theme's, so that other programs (and tests) can tell what it is.
        int event_base = 0, error_base = 0;
        if (XFixesQueryExtension(display, &event_base, &error_base)) {
            XFixesSetCursorName(display, cursor_, "bottom_right_corner");
        }
    }
    XDefineCursor(display, glfwGetX11Window(window_), cursor_);
    XFlush(display);
}

}  // namespace glimtra
