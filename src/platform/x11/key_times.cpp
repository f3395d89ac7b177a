/*
 * Wraps Xlib's conversion of key presses and raises a time that fails to pass the last.
 */
#include "platform/x11/key_times.hpp"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>

namespace glimtra {
namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

WireToEvent xlib_conversion = nullptr;
Time last_press = 0;

constexpr Time MAX_SHIFT_MS = 1000;

Bool convert_key_press(Display* display, XEvent* event, xEvent* wire) {
    const Bool converted = xlib_conversion(display, event, wire);
    if (converted && event->type == KeyPress && !event->xkey.send_event) {
        // After 5000, a second 5000 becomes 5001; a time 1000 ms or more behind stays.
        if (event->xkey.time <= last_press && last_press - event->xkey.time < MAX_SHIFT_MS) {
            event->xkey.time = last_press + 1;
        }
        last_press = event->xkey.time;
    }
    return converted;
}

}  // namespace

void keep_key_press_times_apart(Display* display) {
    // Hooking one display twice would store our own converter as Xlib's and recurse without end.
    if (xlib_conversion != nullptr) return;
    xlib_conversion = XESetWireToEvent(display, KeyPress, convert_key_press);
}

}  // namespace glimtra
