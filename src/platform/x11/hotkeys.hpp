#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "main/app/interface_queue.hpp"
#include "main/screen/screen_capture.hpp"
#include "platform/x11/watch_thread.hpp"

namespace glimtra {

// Ctrl + Alt + C, Ctrl + Alt + R and Ctrl + Alt + F, grabbed on the root window of a connection of our own so that
// they work while another program has the focus, with and without NumLock and CapsLock. An X
// watcher sleeps on that connection; a press posts its request to the interface thread. The grabs
// follow the keyboard: when the layout or the modifier map changes, they are taken anew on the
// keys that now type C, R and F (in a layout without Latin letters, the keys in their places). Keys another program holds are tried again every few seconds, and
// only while some are missing; a change in what is taken wakes the interface thread too. The
// grabs end with the object.
class X11Hotkeys {
public:
    explicit X11Hotkeys(std::shared_ptr<InterfaceQueue> queue);
    ~X11Hotkeys();
    X11Hotkeys(const X11Hotkeys&) = delete;
    X11Hotkeys& operator=(const X11Hotkeys&) = delete;

    // The last hotkey pressed since the previous call. The interface thread.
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
    // The watcher's turn: the key presses and keyboard changes that came in.
    std::optional<std::chrono::milliseconds> listen(WatchTurn why);

    XWatch watch_;
    int xkb_event_base_ = -1;
    std::vector<Grab> grabs_;
    std::vector<Binding> bindings_;
    mutable std::mutex taken_mutex_;
    std::vector<std::string> taken_;
    std::optional<CaptureRequest> pending_;  // the interface thread's
};

}  // namespace glimtra
