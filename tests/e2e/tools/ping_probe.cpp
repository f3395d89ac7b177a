// Measures how quickly a window answers the window manager's _NET_WM_PING, for the end-to-end
// tests: pings WINDOW one ping at a time for SECONDS and prints the longest wait in milliseconds
// and how many pings went unanswered (a ping waits at most 10 s). With --pings it sends COUNT pings
// one after another instead: once the last is answered, the window has handled everything that
// reached it before the first and drawn the frames that followed (it answers between frames).
//   ping-probe WINDOW SECONDS        prints "longest_ms=N unanswered=M"
//   ping-probe WINDOW --pings COUNT  the same
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds PING_LIMIT{10000};
constexpr milliseconds PAUSE_BETWEEN_PINGS{50};

}  // namespace

int main(int argc, char** argv) {
    const bool counted = argc == 4 && std::string_view(argv[2]) == "--pings";
    if (argc != 3 && !counted) {
        std::fprintf(stderr, "usage: ping-probe WINDOW SECONDS | ping-probe WINDOW --pings COUNT\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const auto duration = milliseconds(counted ? 0 : static_cast<long>(std::atof(argv[2]) * 1000));
    const long count = counted ? std::atol(argv[3]) : 0;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "ping-probe: no X display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // The window answers by sending the ping back to the root window.
    XSelectInput(display, root, SubstructureNotifyMask);

    long longest_ms = 0;
    int unanswered = 0;
    long serial = 1;
    const auto end = Clock::now() + duration;
    while (counted ? serial <= count : Clock::now() < end) {
        ++serial;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(ping);
        event.xclient.data.l[1] = serial;  // stands in for the timestamp, to match the answer
        event.xclient.data.l[2] = static_cast<long>(window);
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
        const auto sent = Clock::now();
        bool answered = false;
        while (!answered && Clock::now() - sent < PING_LIMIT) {
            while (XPending(display) > 0) {
                XEvent reply;
                XNextEvent(display, &reply);
                if (reply.type == ClientMessage && reply.xclient.message_type == protocols &&
                    static_cast<Atom>(reply.xclient.data.l[0]) == ping && reply.xclient.data.l[1] == serial) {
                    answered = true;
                }
            }
            if (answered) break;
            pollfd socket{ConnectionNumber(display), POLLIN, 0};
            poll(&socket, 1, 20);
        }
        const auto waited = std::chrono::duration_cast<milliseconds>(Clock::now() - sent).count();
        longest_ms = std::max<long>(longest_ms, waited);
        if (!answered) ++unanswered;
        std::this_thread::sleep_for(PAUSE_BETWEEN_PINGS);
    }
    std::printf("longest_ms=%ld unanswered=%d\n", longest_ms, unanswered);
    XCloseDisplay(display);
    return 0;
}
