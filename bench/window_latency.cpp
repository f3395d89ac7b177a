// Measures how long a window takes to show the effect of a key press: presses the keys through
// the XTEST extension, then reads a rectangle of the window every millisecond until its pixels
// change (or stop changing, with --settle), and prints the milliseconds.
//
//   window-latency WINDOW_ID KEYS X Y WIDTH HEIGHT [--timeout-ms N] [--frames-ms N]
//
// KEYS is "ctrl+Return" or "ctrl+v". With --frames-ms N it instead counts, during N ms without
// pressing anything, how often the rectangle changed (an animation keeps changing it).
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

void press(Display* display, const std::string& keys) {
    const KeySym key = keys == "ctrl+v" ? XK_v : XK_Return;
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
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
