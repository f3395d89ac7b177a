/*
 * Reads Xft.dpi from the root window's RESOURCE_MANAGER property and turns it into a screen scale,
 * with 96 dpi standing for scale 1. The property text passes from resource_text through xft_dpi to
 * screen_scale. The watch repeats that path on its own thread after a change and posts the
 * finished number to the interface thread.
 */
#include "platform/x11/xft_dpi.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

namespace glimtra {

std::optional<float> xft_dpi(std::string_view resources) {
    // Looked up the way GLFW looks it up when it starts: through the resource manager, whose
    // last entry of a name wins, and read with atof, as the number that starts the value.
    XrmInitialize();
    // Xlib needs a null-terminated string, which a string_view does not promise.
    const std::string text(resources);
    XrmDatabase database = XrmGetStringDatabase(text.c_str());
    if (database == nullptr) return std::nullopt;
    std::optional<float> dpi;
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && type != nullptr &&
        std::string_view(type) == "String" && value.addr != nullptr) {
        // The view points into the database's memory, so parsing has to finish before
        // XrmDestroyDatabase.
        const std::string_view number(value.addr);
        float parsed = 0;
        const bool read = std::from_chars(number.data(), number.data() + number.size(), parsed).ec == std::errc();
        if (read && std::isfinite(parsed) && parsed > 0) dpi = parsed;
    }
    XrmDestroyDatabase(database);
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
    // The length counts 32-bit units, so up to 4 MiB are read. A missing property also returns
    // Success, but with null data.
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
    // An Xft.dpi of 120 gives 120 / 96 = 1.25.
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
        // Emptying the queue first turns a burst of changes into one read and one post.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == PropertyNotify && event.xproperty.atom == XA_RESOURCE_MANAGER) {
                resources_changed = true;
            }
        }
        if (resources_changed) {
            // Undoes the division in screen_scale: 1.25 * 96 = 120.
            const float dpi = screen_scale(display) * DEFAULT_DPI;
            watch_.post([this, dpi] { changed_(dpi); });
        }
        return std::optional<std::chrono::milliseconds>{};
    });
}

}  // namespace glimtra
