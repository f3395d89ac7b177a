#pragma once

#include <X11/Xlib.h>

namespace glimtra {

// Xlib's default error handler ends the process, so one X error caused by another client (a
// requester that destroys its window before our answer, say) would end the program. This
// installs, for every connection of the process, a handler that writes one line to standard
// error (the first few errors only) and goes on. Call once the window system has started.
void log_and_ignore_x_errors();

// While a trap lives, errors on its connection are only noted; those on other connections go to
// whoever handled them before. One trap lives at a time: a trap made on another thread waits for
// it.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Whether an error arrived so far; call XSync first to see the errors of the requests sent.
    static bool caught();
    static void reset();

private:
    XErrorHandler previous_;
};

}  // namespace glimtra
