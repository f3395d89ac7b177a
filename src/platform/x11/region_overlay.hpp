#pragma once

#include <X11/Xlib.h>

#include <string>

#include "main/screen/screen_capture.hpp"
#include "platform/x11/portal_picture.hpp"
#include "platform/x11/screen_grab.hpp"

namespace glimtra {

// Freezes `screen` as it shows now, with `hidden` cut out (what lay under it once repainted), and
// shows it slightly dimmed in an override-redirect window above every other, with a crosshair
// pointer and a one-line `hint` (UTF-8) at the top of the monitor under the pointer. A drag with
// the left button selects a rectangle, drawn undimmed with a thin accent frame and its size;
// releasing the button takes it. Escape or the right button cancels. Blocks until then. The
// selection is read from the frozen picture. Texts scale with the screen's Xft.dpi.
CaptureResult select_on_overlay(Display* display, const ScreenRegion& screen, const HiddenWindow& hidden,
                                std::string hint);

// The same over `picture` of the screen from the desktop's screenshot portal (where the X server
// cannot read the screen), shown at the screen's size; the selection is read from the picture at
// its own resolution, which is finer on a scaled Wayland output.
CaptureResult select_on_picture(Display* display, const PortalPicture& picture, std::string hint);

}  // namespace glimtra
