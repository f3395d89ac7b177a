#pragma once

#include <memory>

#include "main/app/interface_queue.hpp"
#include "main/screen/screen_capture.hpp"

namespace glimtra {

// Region capture on Windows: the hotkeys, the frozen overlay and live reads of the screen.
// `own_window` (ours, an HWND; null: none) never shows in a read: the system leaves it out of
// captures where it can (Windows 10 version 2004 and later), else it is cut out while the screen
// is read and the watch of a region pauses while it lies over the region. The hotkeys and the
// watch report to the interface thread through `queue`. Made and used on the thread of
// `own_window`.
std::unique_ptr<ScreenCapture> make_win32_screen_capture(void* own_window, std::shared_ptr<InterfaceQueue> queue);

}  // namespace glimtra
