#pragma once

#include <string>

#include "main/screen/screen_capture.hpp"
#include "platform/win32/screen_grab.hpp"

namespace glimtra {

// Shows `frozen` (the whole virtual screen, as it was) slightly dimmed in a topmost window over
// every monitor, with a crosshair pointer and a one-line `hint` (UTF-8) at the top of the monitor
// under the pointer. A drag with the left button selects a rectangle, drawn undimmed with a thin
// accent frame and its size; releasing the button takes it. Escape or the right button cancels,
// and so do the end of the session and a requested end (end_request.hpp). Blocks until then,
// running the calling thread's messages. The selection is read from the frozen picture. Texts
// scale with the monitor's DPI. The program that was in front gets the keyboard back afterwards.
CaptureResult select_on_overlay(const ScreenPixels& frozen, const std::string& hint);

}  // namespace glimtra
