#pragma once

struct GLFWwindow;

namespace glimtra {

// Names the next window to the desktop: its X11 class, the same in every version, is what the
// menu entry's StartupWMClass matches. Call before the window is created.
void hint_window_class();

// Puts the program's icon on the window (_NET_WM_ICON) in the sizes task switchers use.
void set_window_icon(GLFWwindow* window);

}  // namespace glimtra
