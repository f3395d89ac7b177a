// Measures how long a window takes to show the effect of a key press: presses the keys through
// the XTEST extension, then reads a rectangle of the window every millisecond until its pixels
// change (or stop changing, with --settle), and prints the milliseconds.
//
//   window-latency WINDOW_ID KEYS X Y WIDTH HEIGHT [--timeout-ms N] [--frames-ms N]
//
// KEYS: see press(); WINDOW_ID may be the root window, to watch the screen. With --frames-ms N it
// instead counts, during N ms without pressing anything, how often the rectangle changed (an
// animation keeps changing it).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<char> grab(Display* display, Window window, int x, int y, int width, int height) {
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<char> pixels(image->data, image->data + static_cast<std::size_t>(image->bytes_per_line) * height);
    XDestroyImage(image);
    return pixels;
}

// "ctrl+v", "ctrl+Return", "ctrl+alt+c", "ctrl+alt+r", "button1-up" (releases a button that
// is held down, as the end of a drag), or "none" (the change is caused by someone else, just before).
void press(Display* display, const std::string& keys) {
    if (keys == "none") return;
    if (keys == "button1-up") {
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
        return;
    }
    std::vector<KeyCode> held{XKeysymToKeycode(display, XK_Control_L)};
    if (keys.starts_with("ctrl+alt+")) held.push_back(XKeysymToKeycode(display, XK_Alt_L));
    const KeySym key = keys == "ctrl+v" ? XK_v : keys == "ctrl+alt+c" ? XK_c : keys == "ctrl+alt+r" ? XK_r : XK_Return;
    const KeyCode code = XKeysymToKeycode(display, key);
    for (const KeyCode modifier : held) XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    for (auto it = held.rbegin(); it != held.rend(); ++it) XTestFakeKeyEvent(display, *it, False, CurrentTime);
    XFlush(display);
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: window-latency WINDOW_ID KEYS X Y WIDTH HEIGHT [--timeout-ms N] [--frames-ms N]\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const std::string keys = argv[2];
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]), width = std::atoi(argv[5]), height = std::atoi(argv[6]);
    int timeout_ms = 30000, frames_ms = 0;
    for (int i = 7; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--timeout-ms") == 0) timeout_ms = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--frames-ms") == 0) frames_ms = std::atoi(argv[i + 1]);
    }

    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    std::vector<char> last = grab(display, window, x, y, width, height);

    if (frames_ms > 0) {
        int changes = 0;
        const auto start = Clock::now();
        while (ms_since(start) < frames_ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::vector<char> now = grab(display, window, x, y, width, height);
            if (now != last) ++changes;
            last = std::move(now);
        }
        std::printf("%d\n", changes);
        return 0;
    }

    const auto start = Clock::now();
    press(display, keys);
    while (ms_since(start) < timeout_ms) {
        if (grab(display, window, x, y, width, height) != last) {
            std::printf("%.1f\n", ms_since(start));
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::fprintf(stderr, "no change within %d ms\n", timeout_ms);
    return 1;
}
