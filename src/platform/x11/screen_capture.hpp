#pragma once

#include <memory>

#include "main/app/interface_queue.hpp"
#include "main/screen/screen_capture.hpp"

namespace glimtra {

// Region capture on X11: the hotkeys, the frozen overlay and live reads of the screen, all on
// connections of their own. `own_window` (ours) is cut out of every read; the hotkeys and the
// watch of a region report to the interface thread through `queue`.
std::unique_ptr<ScreenCapture> make_x11_screen_capture(unsigned long own_window,
                                                       std::shared_ptr<InterfaceQueue> queue);

}  // namespace glimtra
