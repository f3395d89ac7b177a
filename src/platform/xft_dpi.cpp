/*
 * Finds the Xft.dpi entry by scanning the resource text line by line, and derives the screen scale
 * from it. Both screen_scale and the watch fetch the text afresh from the root window through
 * resource_text and fall back to 96 dpi. The watch selects property events before its thread
 * starts; from then on the thread drains them and posts the new reading for `changed`.
 */
#include "platform/xft_dpi.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

namespace glimtra {

std::optional<float> xft_dpi(std::string_view resources) {
    constexpr std::string_view NAME = "Xft.dpi:";
    std::optional<float> dpi;
    while (!resources.empty()) {
        const auto line_end = resources.find('\n');
        // Without a newline, substr takes the whole rest and the next statement leaves nothing,
        // which ends the loop.
        std::string_view line = resources.substr(0, line_end);
        resources = line_end == std::string_view::npos ? std::string_view{} : resources.substr(line_end + 1);
        // The name has to open the line, in this exact case and with the colon directly after it.
        if (!line.starts_with(NAME)) continue;
        line.remove_prefix(NAME.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        // Read like GLFW reads it (atof): the number that starts the value. As in the resource
        // manager, the last entry of a name wins.
        float value = 0;
        const bool number = std::from_chars(line.data(), line.data() + line.size(), value).ec == std::errc();
        // A later unreadable entry also replaces an earlier one: 120 followed by "x" gives
        // nullopt.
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
        // Format 8 means that count is in bytes; a property of another type leaves the text empty.
        if (type == XA_STRING && format == 8) text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return text;
}

}  // namespace

float screen_scale(Display* display) {
    return xft_dpi(resource_text(display, DefaultRootWindow(display))).value_or(DEFAULT_DPI) / DEFAULT_DPI;
}

XftDpiWatch::XftDpiWatch(const char* display_name, std::shared_ptr<InterfaceQueue> queue,
                         std::function<void(float dpi)> changed)
    : changed_(std::move(changed)), watch_(display_name, std::move(queue)) {
    Display* display = watch_.display();
    if (display == nullptr) return;
    XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
    XFlush(display);
    watch_.start([this, display](WatchTurn) {
        bool resources_changed = false;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == PropertyNotify && event.xproperty.atom == XA_RESOURCE_MANAGER) {
                resources_changed = true;
            }
        }
        // Without a queued change nothing is posted, so the first turn does not report the
        // starting dpi by itself.
        if (resources_changed) {
            const float dpi = xft_dpi(resource_text(display, DefaultRootWindow(display))).value_or(DEFAULT_DPI);
            watch_.post([this, dpi] { changed_(dpi); });
        }
        return std::optional<std::chrono::milliseconds>{};
    });
}

}  // namespace glimtra
