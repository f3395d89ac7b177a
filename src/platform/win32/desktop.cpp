// The desktop seam on Windows: Win32, with the window shell's GLFW window as a Win32 window.

#include "platform/desktop.hpp"

#include "platform/win32/clipboard.hpp"
#include "platform/win32/screen_capture.hpp"
#include "platform/win32/session_end.hpp"

#include <windows.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3native.h>

namespace glimtra {
namespace {

// GLFW follows WM_DPICHANGED itself, through the window's content scale callback.
class NoScaleWatch final : public ScaleWatch {};

class Win32ResizeCursor final : public ResizeCursor {
public:
    void show() override { SetCursor(LoadCursor(nullptr, IDC_SIZENWSE)); }
};

}  // namespace

// Signals need nothing; the scale awareness comes from the program's manifest.
void prepare_process_for_desktop() {}

void prepare_window_for_desktop(GLFWwindow* /*window*/) {}

std::shared_ptr<DesktopClipboard> make_desktop_clipboard() { return std::make_shared<Win32Clipboard>(); }

std::unique_ptr<ScreenCapture> make_desktop_screen_capture(GLFWwindow* window, std::shared_ptr<InterfaceQueue> queue) {
    return make_win32_screen_capture(glfwGetWin32Window(window), std::move(queue));
}

std::unique_ptr<ScaleWatch> watch_desktop_scale(std::shared_ptr<InterfaceQueue> /*queue*/,
                                                std::function<void(float scale)> /*changed*/) {
    return std::make_unique<NoScaleWatch>();
}

std::unique_ptr<SessionWatch> watch_session_end(GLFWwindow* window, const App& app,
                                                std::shared_ptr<InterfaceQueue> queue) {
    return std::make_unique<Win32SessionEnd>(glfwGetWin32Window(window), app.settings(), app.process_args(),
                                             std::move(queue));
}

std::unique_ptr<ResizeCursor> make_resize_cursor(GLFWwindow* /*window*/) {
    return std::make_unique<Win32ResizeCursor>();
}

// A move is the system's own, started as a press on the caption would start it: it runs in the
// window's event processing until the button goes up, and the window keeps its last frame
// meanwhile, which a move does not change. A borderless window has no resizing frame for the
// system to drag, and a resize must be drawn as it goes: the shell carries that out itself.
bool start_desktop_drag(GLFWwindow* window, DragKind kind, std::pair<int, int> press) {
    if (kind != DragKind::Move) return false;
    ReleaseCapture();
    return PostMessageW(glfwGetWin32Window(window), WM_NCLBUTTONDOWN, HTCAPTION,
                        MAKELPARAM(press.first, press.second)) != FALSE;
}

// The primary button, wherever the user put it. The system's move loop takes its release: when
// it has ended, the window gets the release after all, or GLFW would keep the button down and
// not hold the pointer at the next press.
bool left_button_held(GLFWwindow* window) {
    const int button = GetSystemMetrics(SM_SWAPBUTTON) != 0 ? VK_RBUTTON : VK_LBUTTON;
    const bool held = (GetAsyncKeyState(button) & 0x8000) != 0;
    if (!held && glfwGetMouseButton(window, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS) {
        const HWND handle = glfwGetWin32Window(window);
        POINT point{};
        GetCursorPos(&point);
        ScreenToClient(handle, &point);
        PostMessageW(handle, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    }
    return held;
}

void show_without_focus(GLFWwindow* window) {
    const HWND handle = glfwGetWin32Window(window);
    if (IsIconic(handle)) ShowWindow(handle, SW_SHOWNOACTIVATE);
}

}  // namespace glimtra
