/*
 * Serves region captures by one of two routes, chosen once at construction: direct reads of the
 * root window, or the desktop's screenshot portal. On the direct route a HiddenWindow cuts our
 * window out for as long as the capture takes; on the portal route the window's id goes to the
 * portal helpers instead. Both routes use one connection, which is null when the server cannot be
 * reached, so a capture checks it first. Requests for a capture are polled from the desktop's
 * shortcuts and then from the X hotkeys.
 */
#include "platform/x11/screen_capture.hpp"

#include <X11/Xlib.h>

#include <cstdlib>

#include "platform/x11/portal_picture.hpp"
#include "platform/x11/region_overlay.hpp"
#include "platform/x11/region_watch.hpp"
#include "platform/x11/screen_grab.hpp"
#include "platform/x11/hotkeys.hpp"
#include "platform/wayland/global_shortcuts.hpp"

namespace glimtra {
namespace {

PlatformError capture_error(std::string text) { return PlatformError{.detail = std::move(text)}; }

// A Wayland desktop shows the X server only the X programs' windows: the screen comes from the
// desktop's screenshot portal there, and wherever the X server refuses to read its root window
// (rootless Xwayland answers BadMatch).
bool wayland_session() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland != nullptr && *wayland != '\0';
}

// A one-pixel read of the root's corner is the probe. With no display the session alone decides;
// outside Wayland that gives false, and the captures then fail on their own null check.
bool screen_through_portal(Display* display) {
    return wayland_session() ||
           (display != nullptr && !ScreenPixels::read(display, DefaultRootWindow(display), {0, 0, 1, 1}));
}

class X11ScreenCapture final : public ScreenCapture {
public:
    // Members initialise in the order of their declaration, not of this list: `portal_` reads
    // `display_` and `shortcuts_` reads `wayland_`, so those must stay declared first. `hotkeys_`
    // moves the parameter away, which is why the shortcuts get the copy in `queue_`.
    X11ScreenCapture(Window own_window, std::shared_ptr<InterfaceQueue> queue)
        : own_window_(own_window), queue_(queue), hotkeys_(std::move(queue)), display_(XOpenDisplay(nullptr)),
          wayland_(wayland_session()), portal_(screen_through_portal(display_)),
          shortcuts_(wayland_ ? std::make_unique<PortalShortcuts>(queue_) : nullptr) {}
    ~X11ScreenCapture() override {
        watch_.reset();
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    X11ScreenCapture(const X11ScreenCapture&) = delete;
    X11ScreenCapture& operator=(const X11ScreenCapture&) = delete;

    std::optional<CaptureRequest> take_request() override {
        if (shortcuts_) {
            // A desktop shortcut wins; a hotkey request waiting at the same time is left for the
            // next call.
            if (auto activated = shortcuts_->take_request()) return activated;
        }
        return hotkeys_.take_request();
    }
    std::vector<std::string> taken_hotkeys() const override { return hotkeys_.taken(); }
    HotkeyReach hotkey_reach() const override {
        if (!shortcuts_) return HotkeyReach::Everywhere;
        switch (shortcuts_->state()) {
            case PortalShortcuts::State::Asking: return HotkeyReach::Unsettled;
            case PortalShortcuts::State::Bound: return HotkeyReach::DesktopShortcuts;
            case PortalShortcuts::State::Unassigned: return HotkeyReach::DesktopShortcutsWithoutKeys;
            case PortalShortcuts::State::Unavailable: break;
        }
        return HotkeyReach::XProgramsOnly;
    }

    CaptureResult select_region(const std::string& hint) override {
        if (display_ == nullptr) return capture_error("the X display cannot be opened");
        const ScreenRegion screen = root_area(display_);
        if (portal_) {
            // Our window is kept out of the picture that the overlay shows.
            auto picture = take_portal_picture(display_, own_window_, screen);
            if (auto* error = std::get_if<PlatformError>(&picture)) return std::move(*error);
            return select_on_picture(display_, std::get<PortalPicture>(picture), hint);
        }
        // The screen is frozen before the overlay is drawn, with our window cut out.
        const HiddenWindow hidden(display_, own_window_, screen);
        // `hidden` lives until the selection returns, so our window reappears only after that.
        return select_on_overlay(display_, screen, hidden, hint);
    }

    // The result carries the clipped region, which can be smaller than the one asked for. One that
    // is not usable comes back with an empty image and no error, so callers must expect both.
    CaptureResult read_region(const ScreenRegion& region) override {
        if (display_ == nullptr) return capture_error("the X display cannot be opened");
        const ScreenRegion visible = clip_to_screen(display_, region);
        if (!region_is_usable(visible)) return CapturedRegion{visible, {}};
        if (portal_) {
            auto grab = portal_grab(display_, own_window_, visible);
            if (auto* error = std::get_if<PlatformError>(&grab)) return std::move(*error);
            return CapturedRegion{visible, std::get<ScreenImage>(std::move(grab))};
        }
        const HiddenWindow hidden(display_, own_window_, visible);
        hidden.wait_until_repainted();
        const auto pixels = ScreenPixels::read(display_, DefaultRootWindow(display_), visible);
        if (!pixels) return capture_error("the screen could not be read");
        // `part` counts from the corner of what was read, not of the screen: a 200x100 region at
        // 500,300 is converted as {0, 0, 200, 100}.
        return CapturedRegion{visible, pixels->rgba({0, 0, visible.width, visible.height})};
    }

    void watch(std::optional<ScreenRegion> region) override {
        // The old watch is gone before a new one starts, so two never report at once; nullopt just
        // ends it.
        watch_.reset();
        if (region) watch_ = std::make_unique<RegionWatch>(own_window_, *region, queue_, portal_);
    }

    WatchReport take_watch_report() override { return watch_ ? watch_->take_report() : WatchReport{}; }

private:
    Window own_window_;
    std::shared_ptr<InterfaceQueue> queue_;
    std::unique_ptr<RegionWatch> watch_;
    X11Hotkeys hotkeys_;
    Display* display_;
    bool wayland_;
    bool portal_;
    std::unique_ptr<PortalShortcuts> shortcuts_;  // on a Wayland desktop
};

}  // namespace

std::unique_ptr<ScreenCapture> make_x11_screen_capture(unsigned long own_window,
                                                       std::shared_ptr<InterfaceQueue> queue) {
    return std::make_unique<X11ScreenCapture>(own_window, std::move(queue));
}

}  // namespace glimtra
