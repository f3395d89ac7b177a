/*
 * A worker thread with its own X connection repeatedly grabs the region and feeds the raw pixels
 * to a change detector. Settled images and the covered state go into a report guarded by the
 * mutex, and the wake callback announces news that take_report then hands over. Destruction sets
 * the stop flag, interrupts the wait and joins the thread.
 */
#include "platform/region_watch.hpp"

#include <utility>

#include "main/screen/settled_change.hpp"
#include "platform/screen_grab.hpp"

namespace glimtra {

RegionWatch::RegionWatch(Window own_window, const ScreenRegion& region, std::function<void()> wake)
    : own_window_(own_window), region_(region), wake_(std::move(wake)) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    thread_ = std::thread([this, display] {
        run(display);
        XCloseDisplay(display);
    });
}

RegionWatch::~RegionWatch() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_signal_.notify_all();
    if (thread_.joinable()) thread_.join();
}

WatchReport RegionWatch::take_report() {
    const std::lock_guard lock(mutex_);
    WatchReport report{report_.covered, std::move(report_.settled)};
    // A moved-from optional still counts as holding a value, so without this the next call would
    // report an emptied image.
    report_.settled.reset();
    return report;
}

void RegionWatch::run(Display* display) {
    SettledChange change;
    const auto covered = [&](const ScreenRegion& area) {
        const auto ours = window_area(display, own_window_);
        return ours && regions_overlap(*ours, area);
    };
    for (;;) {
        const ScreenRegion area = clip_to_screen(display, region_);
        bool now_covered = false;
        std::optional<ScreenImage> settled;
        if (region_is_usable(area)) {
            now_covered = covered(area);
            if (!now_covered) {
                const auto pixels = ScreenPixels::read(display, DefaultRootWindow(display), area);
                // Our window may have moved in while the region was read: such a grab is dropped.
                now_covered = covered(area);
                // A dropped grab never reaches the change detector, so its pixels cannot count as
                // a change.
                if (pixels && !now_covered && change.settled(pixels->raw())) {
                    settled = pixels->rgba({0, 0, area.width, area.height});
                }
            }
        }

        std::unique_lock lock(mutex_);
        const bool news = settled.has_value() || now_covered != report_.covered;
        report_.covered = now_covered;
        if (settled) report_.settled = std::move(settled);
        if (news && wake_) {
            // Released so that the callback may call take_report without deadlocking. A stop
            // requested meanwhile is not lost, since the wait below checks the flag before
            // sleeping.
            lock.unlock();
            wake_();
            lock.lock();
        }
        const auto interval = change.settling() ? SETTLING_INTERVAL : INTERVAL;
        if (stop_signal_.wait_for(lock, interval, [this] { return stopping_; })) return;
    }
}

}  // namespace glimtra
