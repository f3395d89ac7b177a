#pragma once

#include <X11/Xlib.h>

#include "main/screen/screen_capture.hpp"
#include "platform/screen_grab.hpp"

namespace glimtra {

// Shows `frozen` (all of `screen`) slightly dimmed in an override-redirect window above every
// other, with a crosshair pointer. A drag with the left button selects a rectangle, drawn
// undimmed with a thin accent frame and its size; releasing the button takes it. Escape or the
// right button cancels. Blocks until then. `frozen` is dimmed in place.
CaptureResult select_on_overlay(Display* display, ScreenPixels& frozen, const ScreenRegion& screen);

}  // namespace glimtra
