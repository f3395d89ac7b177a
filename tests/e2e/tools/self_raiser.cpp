// A full-screen window that raises itself above every other window every INTERVAL_MS, as some
// games do, for the end-to-end tests. It ignores the window manager (override-redirect).
//   self-raiser INTERVAL_MS     prints "raised N" after each raise, until it is killed
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: self-raiser INTERVAL_MS\n");
        return 2;
    }
    const auto interval = std::chrono::milliseconds(std::atol(argv[1]));
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "self-raiser: no X display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, screen);
    const Window window = XCreateWindow(
        display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(DisplayWidth(display, screen)),
        static_cast<unsigned>(DisplayHeight(display, screen)), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWBackPixel, &attributes);
    XStoreName(display, window, "self-raiser");
    XMapRaised(display, window);
    for (long raised = 1;; ++raised) {
        XRaiseWindow(display, window);
        XSync(display, False);
        std::printf("raised %ld\n", raised);
        std::fflush(stdout);
        std::this_thread::sleep_for(interval);
    }
}
