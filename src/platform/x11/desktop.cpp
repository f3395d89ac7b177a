// The desktop seam on Linux: X11, with the window shell's GLFW window as an X window.

#include "platform/desktop.hpp"

#include "platform/x11/clipboard.hpp"
#include "platform/x11/cursor.hpp"
#include "platform/x11/error_trap.hpp"
#include "platform/x11/key_times.hpp"
#include "platform/x11/screen_capture.hpp"
#include "platform/x11/session_end.hpp"
#include "platform/x11/xft_dpi.hpp"

// Last: the native header brings in Xlib, whose macros (Status, None, ...) clash with our names.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace glimtra {
namespace {

// Text goes through the window shell, which serves it to other programs for as long as the
// program runs. The shell takes the selection with a hidden window of its own, learnt here.
unsigned long write_text_through_shell(const std::string& text) {
    glfwSetClipboardString(nullptr, text.c_str());
    Display* display = glfwGetX11Display();
    if (display == nullptr) return 0;
    return XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
}

class XftScaleWatch final : public ScaleWatch {
public:
    XftScaleWatch(std::shared_ptr<InterfaceQueue> queue, std::function<void(float)> changed)
        : watch_(DisplayString(glfwGetX11Display()), std::move(queue),
                 [changed = std::move(changed)](float dpi) { changed(dpi / 96.0f); }) {}

private:
    XftDpiWatch watch_;
};

}  // namespace

std::vector<std::string> process_arguments(int argc, char** argv) { return {argv, argv + argc}; }

void prepare_process_for_desktop() { hold_session_end_signals(); }

void prepare_window_for_desktop(GLFWwindow* /*window*/) {
    log_and_ignore_x_errors();
    keep_key_press_times_apart(glfwGetX11Display());
}

std::shared_ptr<DesktopClipboard> make_desktop_clipboard() {
    return std::make_shared<X11Clipboard>(0, write_text_through_shell);
}

std::unique_ptr<ScreenCapture> make_desktop_screen_capture(GLFWwindow* window, std::shared_ptr<InterfaceQueue> queue) {
    return make_x11_screen_capture(glfwGetX11Window(window), std::move(queue));
}

std::unique_ptr<ScaleWatch> watch_desktop_scale(std::shared_ptr<InterfaceQueue> queue,
                                                std::function<void(float scale)> changed) {
    return std::make_unique<XftScaleWatch>(std::move(queue), std::move(changed));
}

std::unique_ptr<SessionWatch> watch_session_end(GLFWwindow* /*window*/, const App& app,
                                                std::shared_ptr<InterfaceQueue> queue) {
    return std::make_unique<SessionEnd>(app, std::move(queue));
}

std::unique_ptr<ResizeCursor> make_resize_cursor(GLFWwindow* window) {
    return std::make_unique<DiagonalResizeCursor>(window);
}

}  // namespace glimtra
