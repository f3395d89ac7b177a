#pragma once

#include <atomic>
#include <functional>
#include <mutex>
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
// calls `wake` (glfwPostEmptyEvent). The grabs follow the keyboard: when the layout or the
// modifier map changes, they are taken anew on the keys that now type C and R. Keys another
// program holds are tried again every few seconds, and only while some are missing; a change in
// what is taken calls `wake` too. The grabs end with the object.
class X11Hotkeys {
public:
    explicit X11Hotkeys(std::function<void()> wake);
    ~X11Hotkeys();
    X11Hotkeys(const X11Hotkeys&) = delete;
    X11Hotkeys& operator=(const X11Hotkeys&) = delete;

    // The last hotkey pressed since the previous call. Any thread.
    std::optional<CaptureRequest> take_request();
    // The hotkeys ("Ctrl + Alt + C") that another program holds now. Any thread.
    std::vector<std::string> taken() const;

private:
    struct Grab {
        unsigned int keycode;
        unsigned int modifiers;
    };
    struct Binding {
        CaptureRequest request;
        unsigned int keycode;
    };

    // Drops our grabs and takes them again on the current keyboard mapping.
    void grab_all();
    void listen();

    std::function<void()> wake_;
    _XDisplay* display_ = nullptr;
    int xkb_event_base_ = -1;
    int stop_pipe_[2] = {-1, -1};
    std::vector<Grab> grabs_;
    std::vector<Binding> bindings_;
    mutable std::mutex taken_mutex_;
    std::vector<std::string> taken_;
    std::atomic<int> pending_{-1};
    std::thread listener_;
};

}  // namespace glimtra
