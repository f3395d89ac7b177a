// A hostile reader of the CLIPBOARD selection, for the end-to-end tests.
//   clipboard-requester vanish TARGET COUNT   asks the owner for TARGET and destroys its window at
//                                             once, COUNT times
// Ends with status 0 once the requests are sent.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[1]) != "vanish") {
        std::fprintf(stderr, "usage: clipboard-requester vanish TARGET COUNT\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "clipboard-requester: no X display\n");
        return 1;
    }
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom target = XInternAtom(display, argv[2], False);
    const Atom property = XInternAtom(display, "GLIMTRA_VANISHED", False);
    for (int i = std::atoi(argv[3]); i > 0; --i) {
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XConvertSelection(display, clipboard, target, property, window, CurrentTime);
        XDestroyWindow(display, window);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
