#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <X11/Xlib.h>

#include "main/app/interface_queue.hpp"
#include "platform/x11/watch_thread.hpp"

namespace glimtra {

// The value of Xft.dpi in the text of the X resource database (as xrdb writes it into the root
// window's RESOURCE_MANAGER property); nullopt when it is missing or not a positive number.
std::optional<float> xft_dpi(std::string_view resources);

// The screen's scale as the desktop sets it now (Xft.dpi / 96); 1 without Xft.dpi.
float screen_scale(Display* display);

// Follows Xft.dpi, which desktops set for their scaling, while the program runs: GLFW 3.3 reads
// it only once, when it starts. An X watcher sleeps until the resources change, then posts
// `changed` to the interface thread with the dpi they hold now, 96 when Xft.dpi was removed.
class XftDpiWatch {
public:
    XftDpiWatch(const char* display_name, std::shared_ptr<InterfaceQueue> queue, std::function<void(float dpi)> changed);

private:
    std::function<void(float dpi)> changed_;
    XWatch watch_;  // last: its thread uses the member above
};

}  // namespace glimtra
