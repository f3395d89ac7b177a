#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "main/screen/screen_image.hpp"
#include "main/screen/screen_region.hpp"

namespace glimtra {

// Pixels of the screen in the server's own format, read through MIT-SHM where the server offers
// it (no copy through the socket), else with XGetImage.
class ScreenPixels {
public:
    ~ScreenPixels();
    ScreenPixels(const ScreenPixels&) = delete;
    ScreenPixels& operator=(const ScreenPixels&) = delete;

    // `area` of `drawable`; nothing when the server refuses. The area must lie inside the drawable.
    static std::unique_ptr<ScreenPixels> read(Display* display, Drawable drawable, const ScreenRegion& area);

    // The part `part` (relative to this image) as straight RGBA, alpha 255.
    ScreenImage rgba(const ScreenRegion& part) const;
    // The bytes as the server sent them: enough to tell whether two reads differ.
    std::span<const std::uint8_t> raw() const;

private:
    explicit ScreenPixels(Display* display) : display_(display) {}
    bool read_shared(Drawable drawable, const ScreenRegion& area);

    Display* display_;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};  // the shared image points at it: it must not move
    bool shared_ = false;
};

// Where `window` shows on the screen, with the window manager's frame; nothing while it is not
// viewable (unmapped or minimized).
std::optional<ScreenRegion> window_area(Display* display, Window window);
// The whole screen (all monitors): the root window's rectangle.
ScreenRegion root_area(Display* display);
// `region` cut to the screen; a region wholly outside has zero size.
ScreenRegion clip_to_screen(Display* display, const ScreenRegion& region);

// While it lives, our own window is cut out of the screen (an empty shape on it and on the window
// manager's frame around it), so that it never shows in a capture. Stays mapped, keeps its place
// and the focus stays where it was.
class HiddenWindow {
public:
    // `area` is what will be read: a window that does not overlap it is left alone.
    HiddenWindow(Display* display, Window window, const ScreenRegion& area);
    ~HiddenWindow();
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    // Where our window was (with its frame); empty when it was left alone.
    const ScreenRegion& covered() const { return covered_; }
    // Returns once the windows that were under ours have had time to repaint.
    void wait_until_repainted() const;

private:
    struct Shaped {
        Window window;
        std::optional<std::vector<XRectangle>> bounding;  // the shape before; none: unshaped
    };
    Display* display_;
    std::vector<Shaped> hidden_;
    ScreenRegion covered_{};
    std::chrono::steady_clock::time_point repainted_{};
};

}  // namespace glimtra
