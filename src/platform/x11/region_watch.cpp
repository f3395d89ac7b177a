/*
 * Runs a repeating look at one screen region on the watcher's thread and hands the outcome to the
 * interface thread through a report under a mutex. A turn checks whether our window covers the
 * region, grabs it if not, and lets the change tracker decide whether the picture is worth
 * keeping. The interface queue is woken only when there is news, and the report is then collected.
 */
#include "platform/x11/region_watch.hpp"

#include <utility>

#include "platform/x11/portal_picture.hpp"
#include "platform/x11/screen_grab.hpp"

namespace glimtra {

RegionWatch::RegionWatch(Window own_window, const ScreenRegion& region, std::shared_ptr<InterfaceQueue> queue,
                         bool through_portal)
    : own_window_(own_window), region_(region), through_portal_(through_portal), watch_(nullptr, std::move(queue)) {
    watch_.start([this](WatchTurn) { return std::optional(look()); }, false);
}

WatchReport RegionWatch::take_report() {
    const std::lock_guard lock(mutex_);
    WatchReport report{report_.covered, std::move(report_.settled)};
    // A moved-from optional still holds a value, so without this the next call would hand out an
    // emptied picture as a new one.
    report_.settled.reset();
    return report;
}

std::chrono::milliseconds RegionWatch::look() {
    Display* display = watch_.display();
    const auto covered = [&](const ScreenRegion& area) {
        const auto ours = window_area(display, own_window_);
        return ours && regions_overlap(*ours, area);
    };
    const ScreenRegion area = clip_to_screen(display, region_);
    // A region that is unusable after clipping counts as uncovered and yields no picture.
    bool now_covered = false;
    std::optional<ScreenImage> settled;
    if (region_is_usable(area)) {
        now_covered = covered(area);
        if (!now_covered) {
            if (through_portal_) {
                auto grab = portal_grab(display, own_window_, area);
                now_covered = covered(area);
                auto* picture = std::get_if<ScreenImage>(&grab);
                // The portal's picture is a finished frame, and the next one comes much later: a
                // change is read at once rather than after one more picture.
                if (picture != nullptr && !now_covered && (change_.settled(picture->pixels) ||
                                                           (change_.settling() && change_.settled(picture->pixels)))) {
                    settled = std::move(*picture);
                }
            } else {
                const auto pixels = ScreenPixels::read(display, DefaultRootWindow(display), area);
                // Our window may have moved in while the region was read: such a grab is dropped.
                now_covered = covered(area);
                // The order matters: a dropped grab must not reach the change tracker, and only a
                // settled one is converted to RGBA.
                if (pixels && !now_covered && change_.settled(pixels->raw())) {
                    settled = pixels->rgba({0, 0, area.width, area.height});
                }
            }
        }
    }

    bool news = false;
    {
        const std::lock_guard lock(mutex_);
        // Compared before the old state is overwritten: covered going from false to true is news,
        // staying true is not.
        news = settled.has_value() || now_covered != report_.covered;
        report_.covered = now_covered;
        // A turn without a settled picture leaves an uncollected one waiting; a newer one replaces
        // it.
        if (settled) report_.settled = std::move(settled);
    }
    if (news) watch_.post({});
    if (through_portal_) return PORTAL_INTERVAL;
    return change_.settling() ? SETTLING_INTERVAL : INTERVAL;
}

}  // namespace glimtra
