#pragma once

// Drawing of the whole interface. Everything here runs on the interface thread inside a frame
// (or, for prepare_interface, once before the first frame) with the GUI context current.

#include "main/app/app.hpp"
#include "main/app/window_shell.hpp"
#include "main/text/locale.hpp"

namespace glimtra::view {

// The dark theme and the embedded font at every size the interface uses.
void prepare_interface();

// The status bar along the bottom edge of the window.
void draw_status_bar(App& app, bool busy, const LocaleTexts& texts);

// The main panel over the rest of the window: background, title bar, settings, mode switch, card,
// resize grip.
void draw_main_panel(App& app, WindowShell& shell, bool busy, const LocaleTexts& texts);

}  // namespace glimtra::view
