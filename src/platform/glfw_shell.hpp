#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main/app.hpp"
#include "main/startup.hpp"

struct GLFWwindow;

namespace glimtra {

// Sees every key event before the GUI toolkit; returns true to swallow it.
using KeyFilter = std::function<bool(GLFWwindow* window, int key, int action, int mods)>;

struct ShellCallbacks {
    // Builds the App once the window and its GUI context exist.
    std::function<std::unique_ptr<App>(WindowShell& shell)> make_app;
    KeyFilter key_filter;
    FrameDrawer* drawer = nullptr;
};

// Opens the window and runs frames until it closes; the shell's description of the failure when
// the window cannot be created.
std::optional<std::string> run_window_shell(const WindowOptions& options, ShellCallbacks callbacks);

}  // namespace glimtra
