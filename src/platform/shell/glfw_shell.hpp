#pragma once

#include <functional>
#include <memory>
#include <string>

#include "main/app/app.hpp"
#include "main/app/interface_queue.hpp"
#include "main/app/startup.hpp"
#include "main/failure.hpp"
#include "platform/desktop.hpp"

struct GLFWwindow;

namespace glimtra {

// Sees every key event before the GUI toolkit; returns true to swallow it.
using KeyFilter = std::function<bool(GLFWwindow* window, int key, int action, int mods)>;

struct ShellCallbacks {
    // Builds the App once the window and its GUI context exist.
    std::function<std::unique_ptr<App>(WindowShell& shell)> make_app;
    KeyFilter key_filter;
    FrameDrawer* drawer = nullptr;
    // The clipboard that text fields read and write, whose text is kept at exit; unset: the
    // window system's own way, whose reads wait for the clipboard's owner without limit.
    std::shared_ptr<DesktopClipboard> clipboard;
    // The way into the interface thread: its tasks run before each frame, and posting wakes the
    // loop (repaint handles post to it). Unset: the shell makes its own.
    std::shared_ptr<InterfaceQueue> interface_queue;
};

// Opens the window and runs frames until it closes; "Failed" with the window system's description
// when the window cannot be created.
Result<> run_window_shell(const WindowOptions& options, ShellCallbacks callbacks);

}  // namespace glimtra
