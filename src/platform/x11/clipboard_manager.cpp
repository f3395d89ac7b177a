/*
 * Over a short-lived X connection of its own, this asks a running clipboard manager to copy our
 * text, lets the caller answer events meanwhile, and then gives up the selection.
 */
#include "platform/x11/clipboard_manager.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace glimtra {

void hand_clipboard_to_manager(unsigned long owner_window, const std::function<void()>& serve,
                               std::chrono::milliseconds deadline) {
    if (owner_window == 0) return;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    // If another program has taken the clipboard since, there is nothing of ours to keep.
    if (XGetSelectionOwner(display, clipboard) == owner_window && XGetSelectionOwner(display, manager) != None) {
        const Window requestor = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        const Atom save_targets = XInternAtom(display, "SAVE_TARGETS", False);
        const Atom property = XInternAtom(display, "GLIMTRA_SAVE_TARGETS", False);
        // The targets worth keeping: the text, as the window shell serves it.
        const Atom targets[] = {XInternAtom(display, "UTF8_STRING", False), XA_STRING};
        // Written before the request, because the manager reads from this property which targets
        // to save. Xlib takes format-32 items as longs, which is what Atom is.
        XChangeProperty(display, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets), 2);
        XConvertSelection(display, manager, save_targets, property, requestor, CurrentTime);
        XFlush(display);
        const auto end = std::chrono::steady_clock::now() + deadline;
        XEvent event;
        // The check does not block, so `serve` sets the loop's pace, and the deadline is only
        // looked at between its calls. A refusal also arrives as SelectionNotify and ends the
        // wait.
        while (!XCheckTypedWindowEvent(display, requestor, SelectionNotify, &event) &&
               std::chrono::steady_clock::now() < end) {
            serve();
        }
        XDestroyWindow(display, requestor);
    }
    if (XGetSelectionOwner(display, clipboard) == owner_window) XSetSelectionOwner(display, clipboard, None, CurrentTime);
    XCloseDisplay(display);
}

}  // namespace glimtra
