#include "platform/x11_error_trap.hpp"

#include <mutex>

namespace glimtra {
namespace {

// The handler is the process's one: a trap on another thread waits until this one ends.
std::recursive_mutex trap_mutex;

Display* trapped_display = nullptr;
bool trapped_error = false;
XErrorHandler previous_handler = nullptr;

int note_x_error(Display* display, XErrorEvent* event) {
    if (display == trapped_display) {
        trapped_error = true;
        return 0;
    }
    return previous_handler != nullptr ? previous_handler(display, event) : 0;
}

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) {
    trap_mutex.lock();
    trapped_display = display;
    trapped_error = false;
    previous_ = XSetErrorHandler(note_x_error);
    previous_handler = previous_;
}

X11ErrorTrap::~X11ErrorTrap() {
    XSetErrorHandler(previous_);
    trapped_display = nullptr;
    trap_mutex.unlock();
}

bool X11ErrorTrap::caught() { return trapped_error; }
void X11ErrorTrap::reset() { trapped_error = false; }

}  // namespace glimtra
