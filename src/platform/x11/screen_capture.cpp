#include "platform/x11/screen_capture.hpp"

#include <X11/Xlib.h>

#include "platform/x11/region_overlay.hpp"
#include "platform/x11/region_watch.hpp"
#include "platform/x11/screen_grab.hpp"
#include "platform/x11/hotkeys.hpp"

namespace glimtra {
namespace {

PlatformError capture_error(std::string text) { return PlatformError{.detail = std::move(text)}; }

class X11ScreenCapture final : public ScreenCapture {
public:
    X11ScreenCapture(Window own_window, std::shared_ptr<InterfaceQueue> queue)
        : own_window_(own_window), queue_(queue), hotkeys_(std::move(queue)), display_(XOpenDisplay(nullptr)) {}
    ~X11ScreenCapture() override {
        watch_.reset();
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    X11ScreenCapture(const X11ScreenCapture&) = delete;
    X11ScreenCapture& operator=(const X11ScreenCapture&) = delete;

    std::optional<CaptureRequest> take_request() override { return hotkeys_.take_request(); }
    std::vector<std::string> taken_hotkeys() const override { return hotkeys_.taken(); }

    CaptureResult select_region(const std::string& hint) override {
        if (display_ == nullptr) return capture_error("the X display cannot be opened");
        const ScreenRegion screen = root_area(display_);
        // The screen is frozen before the overlay is drawn, with our window cut out.
        const HiddenWindow hidden(display_, own_window_, screen);
        return select_on_overlay(display_, screen, hidden, hint);
    }

    CaptureResult read_region(const ScreenRegion& region) override {
        if (display_ == nullptr) return capture_error("the X display cannot be opened");
        const ScreenRegion visible = clip_to_screen(display_, region);
        if (!region_is_usable(visible)) return CapturedRegion{visible, {}};
        const HiddenWindow hidden(display_, own_window_, visible);
        hidden.wait_until_repainted();
        const auto pixels = ScreenPixels::read(display_, DefaultRootWindow(display_), visible);
        if (!pixels) return capture_error("the screen could not be read");
        return CapturedRegion{visible, pixels->rgba({0, 0, visible.width, visible.height})};
    }

    void watch(std::optional<ScreenRegion> region) override {
        watch_.reset();
        if (region) watch_ = std::make_unique<RegionWatch>(own_window_, *region, queue_);
    }

    WatchReport take_watch_report() override { return watch_ ? watch_->take_report() : WatchReport{}; }

private:
    Window own_window_;
    std::shared_ptr<InterfaceQueue> queue_;
    std::unique_ptr<RegionWatch> watch_;
    X11Hotkeys hotkeys_;
    Display* display_;
};

}  // namespace

std::unique_ptr<ScreenCapture> make_x11_screen_capture(unsigned long own_window,
                                                       std::shared_ptr<InterfaceQueue> queue) {
    return std::make_unique<X11ScreenCapture>(own_window, std::move(queue));
}

}  // namespace glimtra
