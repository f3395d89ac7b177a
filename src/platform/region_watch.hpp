#pragma once

#include <X11/Xlib.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "main/screen/screen_capture.hpp"

namespace glimtra {

// Grabs a region of the live screen a few times a second on a thread and a connection of its own,
// and keeps the grab that settled after a change for the interface thread, which it wakes. While
// our window overlaps the region nothing is grabbed, so that it never ends up in a reading.
class RegionWatch {
public:
    static constexpr auto INTERVAL = std::chrono::milliseconds(250);
    // After a change, the next grab comes sooner: the reading waits for it.
    static constexpr auto SETTLING_INTERVAL = std::chrono::milliseconds(100);

    RegionWatch(Window own_window, const ScreenRegion& region, std::function<void()> wake);
    ~RegionWatch();
    RegionWatch(const RegionWatch&) = delete;
    RegionWatch& operator=(const RegionWatch&) = delete;

    WatchReport take_report();

private:
    void run(Display* display);

    Window own_window_;
    ScreenRegion region_;
    std::function<void()> wake_;
    std::mutex mutex_;
    std::condition_variable stop_signal_;
    bool stopping_ = false;
    WatchReport report_;
    std::thread thread_;
};

}  // namespace glimtra
