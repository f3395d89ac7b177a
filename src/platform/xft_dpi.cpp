#include "platform/xft_dpi.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <string>
#include <thread>

namespace glimtra {

std::optional<float> xft_dpi(std::string_view resources) {
    constexpr std::string_view NAME = "Xft.dpi:";
    std::optional<float> dpi;
    while (!resources.empty()) {
        const auto line_end = resources.find('\n');
        std::string_view line = resources.substr(0, line_end);
        resources = line_end == std::string_view::npos ? std::string_view{} : resources.substr(line_end + 1);
        if (!line.starts_with(NAME)) continue;
        line.remove_prefix(NAME.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        // Read like GLFW reads it (atof): the number that starts the value. As in the resource
        // manager, the last entry of a name wins.
        float value = 0;
        const bool number = std::from_chars(line.data(), line.data() + line.size(), value).ec == std::errc();
        dpi = number && std::isfinite(value) && value > 0 ? std::optional(value) : std::nullopt;
    }
    return dpi;
}

namespace {

constexpr float DEFAULT_DPI = 96.0f;

std::string resource_text(Display* display, Window root) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, root, XA_RESOURCE_MANAGER, 0, 1L << 20, False, XA_STRING, &type, &format,
                           &count, &remaining, &data) == Success &&
        data) {
        if (type == XA_STRING && format == 8) text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return text;
}

}  // namespace

float screen_scale(Display* display) {
    return xft_dpi(resource_text(display, DefaultRootWindow(display))).value_or(DEFAULT_DPI) / DEFAULT_DPI;
}

struct XftDpiWatch::State {
    Display* display = nullptr;
    int stop_pipe[2] = {-1, -1};
    std::function<void(float)> changed;
    std::thread thread;

    void run() {
        const Window root = DefaultRootWindow(display);
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
        for (;;) {
            if (XPending(display) == 0) {
                if (poll(fds, 2, -1) < 0) continue;
                if (fds[1].revents != 0) return;
                if ((fds[0].revents & (POLLERR | POLLHUP)) != 0) return;
            }
            bool resources_changed = false;
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == PropertyNotify && event.xproperty.atom == XA_RESOURCE_MANAGER) {
                    resources_changed = true;
                }
            }
            if (!resources_changed) continue;
            changed(xft_dpi(resource_text(display, root)).value_or(DEFAULT_DPI));
        }
    }
};

XftDpiWatch::XftDpiWatch(const char* display_name, std::function<void(float dpi)> changed)
    : state_(std::make_unique<State>()) {
    state_->changed = std::move(changed);
    state_->display = XOpenDisplay(display_name);
    if (!state_->display || pipe2(state_->stop_pipe, O_CLOEXEC) != 0) return;
    XSelectInput(state_->display, DefaultRootWindow(state_->display), PropertyChangeMask);
    XFlush(state_->display);
    state_->thread = std::thread([state = state_.get()] { state->run(); });
}

XftDpiWatch::~XftDpiWatch() {
    if (state_->thread.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const auto written = write(state_->stop_pipe[1], &stop, 1);
        state_->thread.join();
    }
    for (const int fd : state_->stop_pipe) {
        if (fd >= 0) close(fd);
    }
    if (state_->display) XCloseDisplay(state_->display);
}

}  // namespace glimtra
