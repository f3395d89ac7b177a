#pragma once

// The sections of the main panel, drawn in its layout order.

#include "main/app/app.hpp"
#include "main/app/window_shell.hpp"
#include "main/text/locale.hpp"

namespace glimtra::view {

void draw_settings_row(App& app, WindowShell& shell, bool busy, const LocaleTexts& texts);
void draw_settings_panel(App& app, WindowShell& shell, const LocaleTexts& texts);

void draw_language_row(App& app, bool busy, const LocaleTexts& texts);
void draw_screen_panel(App& app, WindowShell& shell, bool busy, const LocaleTexts& texts);
void draw_reply_panel(App& app, bool busy, const LocaleTexts& texts);
void draw_translation_output(App& app, const LocaleTexts& texts);
// At the end of the scrolling area, after the translation output: how much the area holds below
// the log, so that the next frame's log fills the rest of the area.
void note_room_below_log();
// The screen mode's result area: the conversation translated so far, newest at the bottom.
void draw_conversation(App& app, const LocaleTexts& texts, float height);

}  // namespace glimtra::view
