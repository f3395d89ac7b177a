#pragma once

#include <chrono>

#include "main/failure.hpp"
#include "main/screen/screen_image.hpp"

namespace glimtra {

// The whole screen through the desktop's org.freedesktop.portal.Screenshot, on the session bus:
// the way to see the screen where the X server cannot (Wayland, through Xwayland). The picture the
// portal wrote is read and removed. Fails when there is no session bus or portal, when the user or
// the desktop refuses, or when no answer comes within `patience`.
PlatformResult<ScreenImage> take_portal_screenshot(std::chrono::milliseconds patience);

}  // namespace glimtra
