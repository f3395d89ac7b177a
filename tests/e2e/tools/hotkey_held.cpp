// Whether another client holds Ctrl + Alt + the key that types KEYSYM in the current layout, for
// the end-to-end tests: it tries to grab the combination itself (and lets go at once).
//   hotkey-held KEYSYM      exits 0 when another client holds it, 1 when not
#include <X11/Xlib.h>

#include <cstdio>

namespace {

bool refused = false;
int note_error(Display* /*display*/, XErrorEvent* error) {
    refused |= error->error_code == BadAccess;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hotkey-held KEYSYM\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "hotkey-held: no X display\n");
        return 2;
    }
    const KeySym key = XStringToKeysym(argv[1]);
    const KeyCode code = key == NoSymbol ? 0 : XKeysymToKeycode(display, key);
    if (code == 0) {
        std::fprintf(stderr, "hotkey-held: no key types %s\n", argv[1]);
        return 2;
    }
    XSetErrorHandler(note_error);
    const Window root = DefaultRootWindow(display);
    XGrabKey(display, code, ControlMask | Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    if (!refused) XUngrabKey(display, code, ControlMask | Mod1Mask, root);
    XCloseDisplay(display);
    return refused ? 0 : 1;
}
