#pragma once

#include <X11/Xlib.h>

#include <chrono>

#include "main/failure.hpp"
#include "main/screen/screen_image.hpp"
#include "main/screen/screen_region.hpp"

namespace glimtra {

// How long the desktop may take to hand over a screenshot (the first one starts the portal).
inline constexpr auto PORTAL_PATIENCE = std::chrono::seconds(20);

// A picture of the whole screen from the desktop's screenshot portal, and the screen it shows as
// the X server knows it (Xwayland's root window). On a scaled Wayland output the picture has more
// pixels than the screen: the compositor's, where Xwayland has the logical ones.
struct PortalPicture {
    ScreenRegion screen;
    ScreenImage image;

    // `area` (screen coordinates) at the picture's own resolution; empty where it shows nothing.
    ScreenImage part(const ScreenRegion& area) const;
};

// The screen through the desktop's portal. Where our window overlaps `area` (screen coordinates)
// the compositor is asked to draw it fully transparent until the picture is taken, and a picture
// that still shows it is taken again.
PlatformResult<PortalPicture> take_portal_picture(Display* display, Window own_window, const ScreenRegion& area);

// `area` of a fresh picture, taken as above.
PlatformResult<ScreenImage> portal_grab(Display* display, Window own_window, const ScreenRegion& area);

}  // namespace glimtra
