#include "platform/win32/region_watch.hpp"

#include <system_error>
#include <utility>

#include "platform/win32/screen_grab.hpp"

namespace glimtra {

RegionWatch::RegionWatch(HWND__* own_window, bool own_window_shows, const ScreenRegion& region,
                         std::shared_ptr<InterfaceQueue> queue)
    : own_window_(own_window), own_window_shows_(own_window_shows), region_(region), queue_(std::move(queue)) {
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // Nothing is watched then, as over a region that never changes.
    }
}

RegionWatch::~RegionWatch() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    thread_.join();
}

WatchReport RegionWatch::take_report() {
    const std::lock_guard lock(mutex_);
    WatchReport report{report_.covered, std::move(report_.settled)};
    report_.settled.reset();
    return report;
}

void RegionWatch::run() {
    for (;;) {
        const auto next = look();
        std::unique_lock lock(mutex_);
        if (stop_.wait_for(lock, next, [this] { return stopping_; })) return;
    }
}

std::chrono::milliseconds RegionWatch::look() {
    const auto covered = [&](const ScreenRegion& area) {
        if (!own_window_shows_) return false;
        const auto ours = window_area(own_window_);
        return ours && regions_overlap(*ours, area);
    };
    const ScreenRegion area = clip_to_screen(region_);
    bool now_covered = false;
    std::optional<ScreenImage> settled;
    if (region_is_usable(area)) {
        now_covered = covered(area);
        if (!now_covered) {
            // Without the layered windows: reading them makes the pointer flicker on some
            // systems, and here that would be a few times a second.
            const auto pixels = ScreenPixels::read(area, false);
            // Our window may have moved in while the region was read: such a grab is dropped.
            now_covered = covered(area);
            if (pixels && !now_covered) {
                ScreenImage image = pixels->rgba({0, 0, area.width, area.height});
                if (change_.settled(image.pixels)) settled = std::move(image);
            }
        }
    }

    bool news = false;
    {
        const std::lock_guard lock(mutex_);
        news = settled.has_value() || now_covered != report_.covered;
        report_.covered = now_covered;
        if (settled) report_.settled = std::move(settled);
    }
    if (news) queue_->post({});
    return change_.settling() ? SETTLING_INTERVAL : INTERVAL;
}

}  // namespace glimtra
