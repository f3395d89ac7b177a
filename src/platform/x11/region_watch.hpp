#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <mutex>

#include "main/app/interface_queue.hpp"
#include "main/screen/screen_capture.hpp"
#include "main/screen/settled_change.hpp"
#include "platform/x11/watch_thread.hpp"

namespace glimtra {

// Grabs a region of the live screen a few times a second on an X watcher (a thread and a
// connection of its own), and keeps the grab that settled after a change for the interface
// thread, which it wakes. While
// our window overlaps the region nothing is grabbed, so that it never ends up in a reading.
class RegionWatch {
public:
    static constexpr auto INTERVAL = std::chrono::milliseconds(250);
    // After a change, the next grab comes sooner: the reading waits for it.
    static constexpr auto SETTLING_INTERVAL = std::chrono::milliseconds(100);
    // A picture of the whole screen through the desktop's portal costs far more than a grab of a
    // region from the X server: about 0.22 s of a core for the desktop's side and 0.03 s for ours at
    // 1920 x 1080 (bench/portal_screenshot.cpp). One every 13 s keeps following under 2 % of a core.
    static constexpr auto PORTAL_INTERVAL = std::chrono::milliseconds(13000);

    // `through_portal`: the screen comes from the desktop's screenshot portal (Wayland).
    RegionWatch(Window own_window, const ScreenRegion& region, std::shared_ptr<InterfaceQueue> queue,
                bool through_portal = false);
    RegionWatch(const RegionWatch&) = delete;
    RegionWatch& operator=(const RegionWatch&) = delete;

    WatchReport take_report();

private:
    // One grab on the watcher's thread; returns the time until the next.
    std::chrono::milliseconds look();

    Window own_window_;
    ScreenRegion region_;
    bool through_portal_;
    SettledChange change_;  // the watcher thread's
    std::mutex mutex_;
    WatchReport report_;
    XWatch watch_;  // last: its thread uses the members above
};

}  // namespace glimtra
