#pragma once

#include <chrono>
#include <functional>

namespace glimtra {

// At exit, text the program put on the clipboard would vanish with it. A clipboard manager (the
// freedesktop CLIPBOARD_MANAGER convention) keeps it when asked with SAVE_TARGETS: the manager
// then reads the text from its owner, `owner_window`, which answers only while `serve` runs the
// window system's events. Waits for the manager's answer at most `deadline`; without a manager it
// returns at once. Afterwards the clipboard is let go if `owner_window` still holds it, so that no
// later hand-off (the window system's own at shutdown) waits on a manager that never answers.
void hand_clipboard_to_manager(unsigned long owner_window, const std::function<void()>& serve,
                               std::chrono::milliseconds deadline);

}  // namespace glimtra
