// Owners of X selections for the end-to-end tests.
//   selection-owner offer TEXT FILE TYPE   owns CLIPBOARD and offers TEXT (UTF8_STRING) and the
//                                          bytes of FILE as TYPE together, as office programs
//                                          and browsers do for a selection
//   selection-owner manager                a clipboard manager (freedesktop CLIPBOARD_MANAGER):
//                                          on SAVE_TARGETS it copies the clipboard's text, then
//                                          owns CLIPBOARD and serves that text itself
//   selection-owner silent-manager         owns CLIPBOARD_MANAGER and never answers
// Prints "owning" once it owns its selection, and runs until it is killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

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

struct Offer {
    Atom type;
    std::string bytes;
};

// Answers TARGETS and each offered type; anything else is refused.
void serve(Display* display, const XSelectionRequestEvent& request, Atom targets, const std::vector<Offer>& offers) {
    if (request.target == targets) {
        std::vector<Atom> offered{targets};
        for (const Offer& offer : offers) offered.push_back(offer.type);
        XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered.data()), static_cast<int>(offered.size()));
        answer(display, request, request.property);
        return;
    }
    for (const Offer& offer : offers) {
        if (request.target != offer.type) continue;
        XChangeProperty(display, request.requestor, request.property, offer.type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offer.bytes.data()), static_cast<int>(offer.bytes.size()));
        answer(display, request, request.property);
        return;
    }
    answer(display, request, None);
}

bool own(Display* display, Atom selection, Window window) {
    XSetSelectionOwner(display, selection, window, CurrentTime);
    return XGetSelectionOwner(display, selection) == window;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!(mode == "offer" && argc == 5) && !(mode == "manager" && argc == 2) && !(mode == "silent-manager" && argc == 2)) {
        std::fprintf(stderr, "usage: selection-owner offer TEXT FILE TYPE | manager | silent-manager\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 1;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom save_targets = XInternAtom(display, "SAVE_TARGETS", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom saved = XInternAtom(display, "SELECTION_OWNER_SAVED", False);

    std::vector<Offer> offers;
    if (mode == "offer") {
        std::ifstream file(argv[3], std::ios::binary);
        offers = {{utf8, argv[2]}, {XInternAtom(display, argv[4], False), {std::istreambuf_iterator<char>(file), {}}}};
    }
    if (!own(display, mode == "offer" ? clipboard : manager, window)) return 1;
    std::printf("owning\n");
    std::fflush(stdout);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (mode == "silent-manager" || event.type != SelectionRequest) continue;
        const XSelectionRequestEvent request = event.xselectionrequest;
        if (request.selection == clipboard) {
            serve(display, request, targets, offers);
        } else if (request.selection == manager && request.target == save_targets) {
            // Copies the text from the clipboard's owner, which waits for this answer meanwhile.
            XConvertSelection(display, clipboard, utf8, saved, window, request.time);
            XEvent notify;
            do {
                XNextEvent(display, &notify);
                if (notify.type == SelectionRequest) answer(display, notify.xselectionrequest, None);
            } while (notify.type != SelectionNotify);
            std::string text;
            if (notify.xselection.property != None) {
                Atom type = None;
                int format = 0;
                unsigned long count = 0, remaining = 0;
                unsigned char* data = nullptr;
                XGetWindowProperty(display, window, saved, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                                   &remaining, &data);
                if (data != nullptr) {
                    text.assign(reinterpret_cast<char*>(data), count);
                    XFree(data);
                }
            }
            offers = {{utf8, text}};
            own(display, clipboard, window);
            answer(display, request, request.property != None ? request.property : save_targets);
            std::printf("saved %s\n", text.c_str());
            std::fflush(stdout);
        } else {
            answer(display, request, None);
        }
        XFlush(display);
    }
}
