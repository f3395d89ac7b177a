#include "platform/x11/error_trap.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace glimtra {
namespace {

// The handler is the process's one: a trap on another thread waits until this one ends.
std::recursive_mutex trap_mutex;

// Error handlers run on whichever thread reads the error, trapped or not, so what they look at
// is atomic.
std::atomic<Display*> trapped_display{nullptr};
std::atomic<bool> trapped_error{false};
std::atomic<XErrorHandler> previous_handler{nullptr};

// Enough to tell what happened without letting a hostile client fill the error stream.
constexpr int MAX_LOGGED_X_ERRORS = 20;
std::atomic<int> logged_x_errors{0};

int log_x_error(Display* display, XErrorEvent* event) {
    const int count = logged_x_errors.fetch_add(1);
    if (count < MAX_LOGGED_X_ERRORS) {
        char description[160] = "";
        XGetErrorText(display, event->error_code, description, sizeof description);
        std::fprintf(stderr, "X error ignored: %s (request %d.%d, resource 0x%lx)\n", description,
                     event->request_code, event->minor_code, event->resourceid);
    } else if (count == MAX_LOGGED_X_ERRORS) {
        std::fprintf(stderr, "X error ignored: further X errors are not reported\n");
    }
    return 0;
}

int note_x_error(Display* display, XErrorEvent* event) {
    if (display == trapped_display.load()) {
        trapped_error = true;
        return 0;
    }
    const XErrorHandler previous = previous_handler.load();
    return previous != nullptr ? previous(display, event) : log_x_error(display, event);
}

}  // namespace

void log_and_ignore_x_errors() { XSetErrorHandler(log_x_error); }

X11ErrorTrap::X11ErrorTrap(Display* display) {
    trap_mutex.lock();
    trapped_display = display;
    trapped_error = false;
    previous_ = XSetErrorHandler(note_x_error);
    if (previous_ != note_x_error) previous_handler = previous_;
}

X11ErrorTrap::~X11ErrorTrap() {
    XSetErrorHandler(previous_);
    trapped_display = nullptr;
    trap_mutex.unlock();
}

bool X11ErrorTrap::caught() { return trapped_error; }
void X11ErrorTrap::reset() { trapped_error = false; }

}  // namespace glimtra
