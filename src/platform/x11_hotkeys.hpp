#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "main/screen/screen_capture.hpp"

struct _XDisplay;

namespace glimtra {

// Ctrl + Alt + C, Ctrl + Alt + R and Ctrl + Alt + F, grabbed on the root window of a connection of our own so that
// they work while another program has the focus, with and without NumLock and CapsLock. A thread
// sleeps in poll() on that connection; a press leaves its request for the interface thread and
// calls `wake` (glfwPostEmptyEvent). Nothing is polled on a timer. The grabs end with the object.
class X11Hotkeys {
public:
    explicit X11Hotkeys(std::function<void()> wake);
    ~X11Hotkeys();
    X11Hotkeys(const X11Hotkeys&) = delete;
    X11Hotkeys& operator=(const X11Hotkeys&) = delete;

    // The last hotkey pressed since the previous call. Any thread.
    std::optional<CaptureRequest> take_request();
    // The hotkeys ("Ctrl + Alt + C") that another program already holds.
    const std::vector<std::string>& taken() const { return taken_; }

private:
    struct Grab {
        unsigned int keycode;
        unsigned int modifiers;
    };
    struct Binding {
        CaptureRequest request;
        unsigned int keycode;
    };

    void listen();

    std::function<void()> wake_;
    _XDisplay* display_ = nullptr;
    int stop_pipe_[2] = {-1, -1};
    std::vector<Grab> grabs_;
    std::vector<Binding> bindings_;
    std::vector<std::string> taken_;
    std::atomic<int> pending_{-1};
    std::thread listener_;
};

}  // namespace glimtra
