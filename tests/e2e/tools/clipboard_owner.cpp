// A hostile owner of the CLIPBOARD selection, for the end-to-end tests.
//   clipboard-owner silent              owns the clipboard and never answers a request
//   clipboard-owner trickle TYPE MS     offers TYPE (and TARGETS) at once, then sends it in an
//                                       incremental transfer of one byte every MS milliseconds
//                                       that never ends
// Prints "owning" once it owns the clipboard, and runs until it is killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// State of the one transfer the loop can carry: a new request for the offered type overwrites it,
// so an earlier requestor gets no further bytes.
struct Trickle {
    Window requestor = 0;
    Atom property = None;
    std::optional<Clock::time_point> next_byte;  // set while the requestor waits for a piece
};

// Tells the requestor how its request ended: None refuses it, any other atom names the property
// that holds the data. The property must therefore be written before this is called.
void answer(Display* display, const XSelectionRequestEvent& request, Atom property) {
    XEvent notify{};
    notify.xselection.type = SelectionNotify;
    notify.xselection.display = display;
    notify.xselection.requestor = request.requestor;
    notify.xselection.selection = request.selection;
    notify.xselection.target = request.target;
    notify.xselection.property = property;
    notify.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, 0, &notify);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!(mode == "silent" && argc == 2) && !(mode == "trickle" && argc == 4)) {
        std::fprintf(stderr, "usage: clipboard-owner silent | trickle TYPE MILLISECONDS\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "clipboard-owner: no X display\n");
        return 1;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    const Atom type = mode == "trickle" ? XInternAtom(display, argv[2], False) : None;
    const auto interval = std::chrono::milliseconds(mode == "trickle" ? std::atoi(argv[3]) : 0);

    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    // Setting the owner reports no result, so the server is asked who owns the selection now.
    if (XGetSelectionOwner(display, clipboard) != window) {
        std::fprintf(stderr, "clipboard-owner: could not take the clipboard\n");
        return 1;
    }
    std::printf("owning\n");
    // Without the flush, a caller reading through a pipe would wait for a line still held in the
    // buffer, as the program keeps running.
    std::fflush(stdout);

    Trickle trickle;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // The event has already been taken off the queue, so requests vanish unanswered.
            // Losing the clipboard is skipped too and does not end this mode.
            if (mode == "silent") continue;
            if (event.type == SelectionRequest) {
                const XSelectionRequestEvent& request = event.xselectionrequest;
                if (request.target == targets) {
                    // Format 32 data is passed to Xlib as an array of longs, which Atom matches in
                    // size.
                    const Atom offered[] = {targets, type};
                    XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(offered), 2);
                    answer(display, request, request.property);
                } else if (request.target == type) {
                    // No byte is due yet: the requestor must first delete the INCR property to
                    // show that it is ready.
                    trickle = Trickle{request.requestor, request.property, std::nullopt};
                    // Selected before the property is written and announced, so that the
                    // requestor's deletion cannot be missed.
                    XSelectInput(display, request.requestor, PropertyChangeMask);
                    const long size = 1 << 20;
                    XChangeProperty(display, request.requestor, request.property, incr, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&size), 1);
                    answer(display, request, request.property);
                } else {
                    answer(display, request, None);
                }
            } else if (event.type == PropertyNotify && event.xproperty.window == trickle.requestor &&
                       event.xproperty.atom == trickle.property && event.xproperty.state == PropertyDelete) {
                // A deletion means the last piece was taken. With an interval of 500 ms, a
                // deletion at 1000 ms makes the next byte due at 1500 ms.
                trickle.next_byte = Clock::now() + interval;
            } else if (event.type == SelectionClear) {
                return 0;
            }
        }
        // With -1, poll sleeps until the X connection has something to read.
        int wait_ms = -1;
        if (trickle.next_byte) {
            const auto now = Clock::now();
            if (now >= *trickle.next_byte) {
                const unsigned char byte = 'x';
                // An empty piece would end the incremental transfer; this one always holds one
                // byte, so the requestor keeps waiting for more.
                XChangeProperty(display, trickle.requestor, trickle.property, type, 8, PropModeReplace, &byte, 1);
                trickle.next_byte.reset();
            } else {
                // Rounded up: with 0.4 ms left this waits 1 ms, where 0 would make the loop spin
                // until the byte is due.
                wait_ms = static_cast<int>(
                    std::chrono::ceil<std::chrono::milliseconds>(*trickle.next_byte - now).count());
            }
        }
        // The byte may still sit in Xlib's output buffer, which poll does not send.
        XFlush(display);
        pollfd socket{ConnectionNumber(display), POLLIN, 0};
        poll(&socket, 1, wait_ms);
    }
}
