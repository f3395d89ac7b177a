#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "main/app/interface_queue.hpp"
#include "main/screen/screen_capture.hpp"
#include "main/screen/settled_change.hpp"

struct HWND__;

namespace glimtra {

// Grabs a region of the live screen a few times a second on a thread of its own, and keeps the
// grab that settled after a change for the interface thread, which it wakes. Where our window can
// show in a grab (`own_window_shows`), nothing is grabbed while it overlaps the region, so that
// it never ends up in a reading.
class RegionWatch {
public:
    static constexpr auto INTERVAL = std::chrono::milliseconds(250);
    // After a change, the next grab comes sooner: the reading waits for it.
    static constexpr auto SETTLING_INTERVAL = std::chrono::milliseconds(100);

    RegionWatch(HWND__* own_window, bool own_window_shows, const ScreenRegion& region,
                std::shared_ptr<InterfaceQueue> queue);
    ~RegionWatch();
    RegionWatch(const RegionWatch&) = delete;
    RegionWatch& operator=(const RegionWatch&) = delete;

    WatchReport take_report();

private:
    void run();
    // One grab on the watch's thread; returns the time until the next.
    std::chrono::milliseconds look();

    HWND__* own_window_;
    bool own_window_shows_;
    ScreenRegion region_;
    std::shared_ptr<InterfaceQueue> queue_;
    SettledChange change_;  // the watch's thread's
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    WatchReport report_;
    std::thread thread_;  // last: it uses the members above
};

}  // namespace glimtra
