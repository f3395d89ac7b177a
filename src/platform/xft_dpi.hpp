#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <X11/Xlib.h>

namespace glimtra {

// The value of Xft.dpi in the text of the X resource database (as xrdb writes it into the root
// window's RESOURCE_MANAGER property); nullopt when it is missing or not a positive number.
std::optional<float> xft_dpi(std::string_view resources);

// The screen's scale as the desktop sets it now (Xft.dpi / 96); 1 without Xft.dpi.
float screen_scale(Display* display);

// Follows Xft.dpi, which desktops set for their scaling, while the program runs: GLFW 3.3 reads
// it only once, when it starts. The watch has its own connection to the X server and a thread
// that sleeps until the resources change, then calls `changed` (on that thread) with the dpi
// they hold now, 96 when Xft.dpi was removed.
class XftDpiWatch {
public:
    XftDpiWatch(const char* display_name, std::function<void(float dpi)> changed);
    ~XftDpiWatch();
    XftDpiWatch(const XftDpiWatch&) = delete;
    XftDpiWatch& operator=(const XftDpiWatch&) = delete;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace glimtra
