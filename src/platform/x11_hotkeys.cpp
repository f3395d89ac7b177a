#include "platform/x11_hotkeys.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/x11_error_trap.hpp"

namespace glimtra {
namespace {

struct HotkeyDefinition {
    CaptureRequest request;
    KeySym key;
    const char* name;
};

constexpr HotkeyDefinition HOTKEYS[] = {
    {CaptureRequest::SelectRegion, XK_c, "Ctrl + Alt + C"},
    {CaptureRequest::ReadLastRegion, XK_r, "Ctrl + Alt + R"},
    {CaptureRequest::ToggleFollow, XK_f, "Ctrl + Alt + F"},
};

// The modifier bit that carries `key` in the server's modifier map (Alt, NumLock), or `fallback`.
unsigned int modifier_of(Display* display, KeySym key, unsigned int fallback) {
    const KeyCode code = XKeysymToKeycode(display, key);
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned int mask = 0;
    if (map != nullptr && code != 0) {
        for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
            for (int i = 0; i < map->max_keypermod; ++i) {
                if (map->modifiermap[modifier * map->max_keypermod + i] == code) {
                    mask = 1u << modifier;
                    break;
                }
            }
        }
    }
    if (map != nullptr) XFreeModifiermap(map);
    return mask != 0 ? mask : fallback;
}

}  // namespace

X11Hotkeys::X11Hotkeys(std::function<void()> wake) : wake_(std::move(wake)) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    if (pipe2(stop_pipe_, O_CLOEXEC) != 0) {
        XCloseDisplay(display_);
        display_ = nullptr;
        return;
    }
    // Held keys repeat as presses only; otherwise each repeat would look like a release and a press.
    XkbSetDetectableAutoRepeat(display_, True, nullptr);

    const Window root = DefaultRootWindow(display_);
    const unsigned int alt = modifier_of(display_, XK_Alt_L, Mod1Mask);
    const unsigned int num_lock = modifier_of(display_, XK_Num_Lock, Mod2Mask);
    const unsigned int base = ControlMask | alt;
    const unsigned int lock_variants[] = {0, LockMask, num_lock, LockMask | num_lock};

    X11ErrorTrap trap(display_);
    for (const HotkeyDefinition& hotkey : HOTKEYS) {
        const unsigned int keycode = XKeysymToKeycode(display_, hotkey.key);
        if (keycode == 0) {
            taken_.emplace_back(hotkey.name);
            continue;
        }
        bool refused = false;
        for (const unsigned int locks : lock_variants) {
            X11ErrorTrap::reset();
            XGrabKey(display_, static_cast<int>(keycode), base | locks, root, False, GrabModeAsync, GrabModeAsync);
            XSync(display_, False);
            if (X11ErrorTrap::caught()) {
                refused = true;  // another client holds this combination
            } else {
                grabs_.push_back({keycode, base | locks});
            }
        }
        if (refused) taken_.emplace_back(hotkey.name);
        bindings_.push_back({hotkey.request, keycode});
    }
    listener_ = std::thread([this] { listen(); });
}

X11Hotkeys::~X11Hotkeys() {
    if (listener_.joinable()) {
        const char stop = 1;
        while (write(stop_pipe_[1], &stop, 1) < 0 && errno == EINTR) {
        }
        listener_.join();
    }
    if (display_ != nullptr) {
        const Window root = DefaultRootWindow(display_);
        for (const Grab& grab : grabs_) XUngrabKey(display_, static_cast<int>(grab.keycode), grab.modifiers, root);
        XSync(display_, False);
        XCloseDisplay(display_);
    }
    for (const int fd : stop_pipe_) {
        if (fd >= 0) close(fd);
    }
}

std::optional<CaptureRequest> X11Hotkeys::take_request() {
    const int pending = pending_.exchange(-1);
    if (pending < 0) return std::nullopt;
    return static_cast<CaptureRequest>(pending);
}

void X11Hotkeys::listen() {
    const int connection = ConnectionNumber(display_);
    for (;;) {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != KeyPress) continue;
            for (const Binding& binding : bindings_) {
                if (binding.keycode != event.xkey.keycode) continue;
                // The passive grab turned into a keyboard grab; give it back at once, so that the
                // selection overlay can take the keyboard and the focused program keeps its keys.
                XUngrabKeyboard(display_, event.xkey.time);
                XFlush(display_);
                pending_.store(static_cast<int>(binding.request));
                if (wake_) wake_();
            }
        }
        pollfd watched[2] = {{connection, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (watched[1].revents != 0) return;
        if ((watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
    }
}

}  // namespace glimtra
