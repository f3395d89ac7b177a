#include "platform/x11/portal_picture.hpp"

#include <X11/Xatom.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "main/screen/picture_part.hpp"
#include "platform/wayland/portal_screenshot.hpp"
#include "platform/wayland/sway_command.hpp"
#include "platform/x11/error_trap.hpp"
#include "platform/x11/screen_grab.hpp"

namespace glimtra {
namespace {

// How long the compositor may take to stop drawing our window: pictures are taken again until then.
constexpr auto CLEAR_PATIENCE = std::chrono::seconds(3);
// The mean difference per colour channel (out of 255) below which a picture is taken to still
// show our window where it was.
constexpr unsigned STILL_SHOWN = 12;

// While it lives, the compositor draws `window` fully transparent: those that honour
// _NET_WM_WINDOW_OPACITY (KWin and picom among them) do so at once; sway ignores it and is told
// over its socket. Unmapping would do it everywhere, but sway gives a window mapped again a tile
// of its own where it floated. The window stays where it is and keeps the focus.
class ClearWindow {
public:
    ClearWindow(Display* display, Window window)
        : display_(display), window_(window), opacity_(XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False)) {
        X11ErrorTrap trap(display);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, opacity_, 0, 1, False, XA_CARDINAL, &type, &format, &count, &left,
                               &data) == Success &&
            type == XA_CARDINAL && format == 32 && count == 1) {
            before_ = *reinterpret_cast<unsigned long*>(data);
        }
        if (data != nullptr) XFree(data);
        const unsigned long clear = 0;
        XChangeProperty(display, window, opacity_, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&clear), 1);
        XSync(display, False);
        sway_ = run_sway_command(criteria() + " opacity 0");
    }
    ~ClearWindow() {
        if (sway_) run_sway_command(criteria() + " opacity 1");
        X11ErrorTrap trap(display_);
        if (before_) {
            XChangeProperty(display_, window_, opacity_, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&*before_), 1);
        } else {
            XDeleteProperty(display_, window_, opacity_);
        }
        XSync(display_, False);
    }
    ClearWindow(const ClearWindow&) = delete;
    ClearWindow& operator=(const ClearWindow&) = delete;

private:
    std::string criteria() const { return "[id=" + std::to_string(window_) + "]"; }

    Display* display_;
    Window window_;
    Atom opacity_;
    std::optional<unsigned long> before_;
    bool sway_ = false;
};

// What our window shows on the screen, to tell whether a picture still has it.
struct Seen {
    ScreenRegion where;
    ScreenImage pixels;
};

std::optional<Seen> seen(Display* display, Window window) {
    Window child = 0;
    int x = 0, y = 0;
    XWindowAttributes attributes{};
    X11ErrorTrap trap(display);
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) ||
        XGetWindowAttributes(display, window, &attributes) == 0) {
        return std::nullopt;
    }
    const ScreenRegion visible = clip_to_screen(
        display, {x, y, static_cast<std::uint32_t>(attributes.width), static_cast<std::uint32_t>(attributes.height)});
    if (!region_is_usable(visible)) return std::nullopt;
    const auto pixels = ScreenPixels::read(display, window, {visible.x - x, visible.y - y, visible.width, visible.height});
    if (!pixels || X11ErrorTrap::caught()) return std::nullopt;
    return Seen{visible, pixels->rgba({0, 0, visible.width, visible.height})};
}

bool still_shows(const PortalPicture& picture, const Seen& ours) {
    const ScreenImage there = shrink_picture(picture.part(ours.where), ours.where.width, ours.where.height);
    if (there.pixels.size() != ours.pixels.pixels.size() || there.pixels.empty()) return false;
    std::uint64_t difference = 0;
    for (std::size_t i = 0; i < there.pixels.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c) {
            difference += static_cast<std::uint64_t>(std::abs(int{there.pixels[i + c]} - int{ours.pixels.pixels[i + c]}));
        }
    }
    return difference < std::uint64_t{STILL_SHOWN} * (there.pixels.size() / 4 * 3);
}

}  // namespace

ScreenImage PortalPicture::part(const ScreenRegion& area) const {
    const auto shown = part_showing(screen, image.width, image.height, area);
    return shown ? crop_picture(image, *shown) : ScreenImage{};
}

PlatformResult<PortalPicture> take_portal_picture(Display* display, Window own_window, const ScreenRegion& area) {
    const ScreenRegion screen = root_area(display);
    const auto ours = own_window != 0 ? window_area(display, own_window) : std::nullopt;
    const bool in_the_way = ours && regions_overlap(*ours, area);
    // Read before it goes; a window whose pixels cannot be read is cleared all the same.
    const std::optional<Seen> before = in_the_way ? seen(display, own_window) : std::nullopt;
    std::optional<ClearWindow> cleared;
    if (in_the_way) cleared.emplace(display, own_window);
    const auto deadline = std::chrono::steady_clock::now() + CLEAR_PATIENCE;
    for (;;) {
        auto shot = take_portal_screenshot(PORTAL_PATIENCE);
        auto* image = std::get_if<ScreenImage>(&shot);
        if (image == nullptr) return std::get<PlatformError>(std::move(shot));
        PortalPicture picture{screen, std::move(*image)};
        if (!before || std::chrono::steady_clock::now() >= deadline || !still_shows(picture, *before)) return picture;
    }
}

PlatformResult<ScreenImage> portal_grab(Display* display, Window own_window, const ScreenRegion& area) {
    auto taken = take_portal_picture(display, own_window, area);
    auto* picture = std::get_if<PortalPicture>(&taken);
    if (picture == nullptr) return std::get<PlatformError>(std::move(taken));
    return picture->part(area);
}

}  // namespace glimtra
