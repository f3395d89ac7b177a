#pragma once

#include <functional>
#include <memory>

#include "main/screen/screen_capture.hpp"

namespace glimtra {

// Region capture on X11: the hotkeys, the frozen overlay and live reads of the screen, all on
// connections of their own. `own_window` (ours) is cut out of every read; `wake` asks the window
// for a frame from the hotkey thread.
std::unique_ptr<ScreenCapture> make_x11_screen_capture(unsigned long own_window, std::function<void()> wake);

}  // namespace glimtra
