// Owners of X selections for the tests.
//   selection-owner offer TEXT FILE TYPE   owns CLIPBOARD and offers TEXT (UTF8_STRING) and the
//                                          bytes of FILE as TYPE together, as office programs
//                                          and browsers do for a selection
//   selection-owner silent                 owns CLIPBOARD and never answers a request
//   selection-owner trickle TYPE MS        owns CLIPBOARD, offers TYPE (and TARGETS) at once, then
//                                          sends it in an incremental transfer of one byte every
//                                          MS milliseconds that never ends
//   selection-owner manager                a clipboard manager (freedesktop CLIPBOARD_MANAGER):
//                                          on SAVE_TARGETS it copies the clipboard's text, then
//                                          owns CLIPBOARD and serves that text itself
//   selection-owner silent-manager         owns CLIPBOARD_MANAGER and never answers
// Prints "owning" once it owns its selection, and runs until it is killed (or, trickling, until
// another program takes the clipboard).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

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

void answer_targets(Display* display, const XSelectionRequestEvent& request, Atom targets,
                    const std::vector<Atom>& types) {
    std::vector<Atom> offered{targets};
    offered.insert(offered.end(), types.begin(), types.end());
    XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered.data()), static_cast<int>(offered.size()));
    answer(display, request, request.property);
}

// Answers TARGETS and each offered type; anything else is refused.
void serve(Display* display, const XSelectionRequestEvent& request, Atom targets, const std::vector<Offer>& offers) {
    if (request.target == targets) {
        std::vector<Atom> types;
        for (const Offer& offer : offers) types.push_back(offer.type);
        answer_targets(display, request, targets, types);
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

// The incremental transfer that never ends: one byte each time the requestor took the last.
class Trickle {
public:
    Trickle(Display* display, Atom type, std::chrono::milliseconds interval)
        : display_(display), type_(type), interval_(interval), incr_(XInternAtom(display, "INCR", False)) {}

    void start(const XSelectionRequestEvent& request) {
        requestor_ = request.requestor;
        property_ = request.property;
        byte_due_ = false;
        XSelectInput(display_, requestor_, PropertyChangeMask);
        const long size = 1 << 20;
        XChangeProperty(display_, requestor_, property_, incr_, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        answer(display_, request, property_);
    }

    void on_property(const XPropertyEvent& event) {
        if (event.window == requestor_ && event.atom == property_ && event.state == PropertyDelete) {
            next_byte_ = Clock::now() + interval_;
            byte_due_ = true;
        }
    }

    // Sends the next byte when it is due; how long to wait for the one after (-1: no byte is due).
    int send_due() {
        if (!byte_due_) return -1;
        const auto now = Clock::now();
        if (now < next_byte_) {
            return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next_byte_ - now).count());
        }
        const unsigned char byte = 'x';
        XChangeProperty(display_, requestor_, property_, type_, 8, PropModeReplace, &byte, 1);
        byte_due_ = false;
        return -1;
    }

private:
    Display* display_;
    Atom type_;
    std::chrono::milliseconds interval_;
    Atom incr_;
    Window requestor_ = 0;
    Atom property_ = None;
    bool byte_due_ = false;  // the requestor waits for a piece, to be sent at next_byte_
    Clock::time_point next_byte_;
};

// The clipboard's text, asked for by a clipboard manager that owns `window`; the clipboard's owner
// waits for the manager's answer meanwhile, so requests that come in between are refused.
std::string copy_clipboard_text(Display* display, Window window, Atom clipboard, Atom utf8, Time time) {
    const Atom saved = XInternAtom(display, "SELECTION_OWNER_SAVED", False);
    XConvertSelection(display, clipboard, utf8, saved, window, time);
    XEvent notify;
    do {
        XNextEvent(display, &notify);
        if (notify.type == SelectionRequest) answer(display, notify.xselectionrequest, None);
    } while (notify.type != SelectionNotify);
    std::string text;
    if (notify.xselection.property == None) return text;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, saved, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &remaining,
                       &data);
    if (data != nullptr) {
        text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return text;
}

bool own(Display* display, Atom selection, Window window) {
    XSetSelectionOwner(display, selection, window, CurrentTime);
    return XGetSelectionOwner(display, selection) == window;
}

bool usage_fits(const std::string& mode, int argc) {
    return (mode == "offer" && argc == 5) || (mode == "trickle" && argc == 4) ||
           ((mode == "silent" || mode == "manager" || mode == "silent-manager") && argc == 2);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!usage_fits(mode, argc)) {
        std::fprintf(stderr, "usage: selection-owner offer TEXT FILE TYPE | silent | trickle TYPE MILLISECONDS | "
                             "manager | silent-manager\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "selection-owner: no X display\n");
        return 1;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom save_targets = XInternAtom(display, "SAVE_TARGETS", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const bool is_manager = mode == "manager" || mode == "silent-manager";
    const bool silent = mode == "silent" || mode == "silent-manager";

    std::vector<Offer> offers;
    if (mode == "offer") {
        std::ifstream file(argv[3], std::ios::binary);
        offers = {{utf8, argv[2]}, {XInternAtom(display, argv[4], False), {std::istreambuf_iterator<char>(file), {}}}};
    }
    const Atom trickled = mode == "trickle" ? XInternAtom(display, argv[2], False) : None;
    Trickle trickle(display, trickled, std::chrono::milliseconds(mode == "trickle" ? std::atoi(argv[3]) : 0));

    if (!own(display, is_manager ? manager : clipboard, window)) {
        std::fprintf(stderr, "selection-owner: could not take the selection\n");
        return 1;
    }
    std::printf("owning\n");
    std::fflush(stdout);

    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (silent) continue;
            if (event.type == PropertyNotify) trickle.on_property(event.xproperty);
            if (event.type == SelectionClear && trickled != None) return 0;
            if (event.type != SelectionRequest) continue;
            const XSelectionRequestEvent request = event.xselectionrequest;
            if (request.selection == clipboard && trickled != None) {
                if (request.target == targets) {
                    answer_targets(display, request, targets, {trickled});
                } else if (request.target == trickled) {
                    trickle.start(request);
                } else {
                    answer(display, request, None);
                }
            } else if (request.selection == clipboard) {
                serve(display, request, targets, offers);
            } else if (request.selection == manager && request.target == save_targets) {
                const std::string text = copy_clipboard_text(display, window, clipboard, utf8, request.time);
                offers = {{utf8, text}};
                own(display, clipboard, window);
                answer(display, request, request.property != None ? request.property : save_targets);
                std::printf("saved %s\n", text.c_str());
                std::fflush(stdout);
            } else {
                answer(display, request, None);
            }
        }
        const int wait_ms = trickle.send_due();
        XFlush(display);
        pollfd socket{ConnectionNumber(display), POLLIN, 0};
        poll(&socket, 1, wait_ms);
    }
}
