#include "platform/x11_hotkeys.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>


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

// How often keys that another program holds are tried again. There is no notice when a grab
// ends, so this is the one timer; it runs only while a key is missing.
constexpr int RETRY_MILLISECONDS = 3000;

// Errors on this connection never reach the process-wide handler, which belongs to the interface
// thread: a hook of the connection's own notes them for the thread that is waiting in XSync.
thread_local bool error_noted = false;
int note_error(Display* /*display*/, xError* /*error*/, XExtCodes* /*codes*/, int* /*code*/) {
    error_noted = true;
    return 1;  // handled
}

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
    if (XExtCodes* codes = XAddExtension(display_)) XESetError(display_, codes->extension, note_error);
    // Held keys repeat as presses only; otherwise each repeat would look like a release and a press.
    XkbSetDetectableAutoRepeat(display_, True, nullptr);
    // A new layout (setxkbmap, a desktop's layout switcher) comes as XKB notices; the core
    // MappingNotify covers servers without XKB.
    int opcode = 0, error_base = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(display_, &opcode, &xkb_event_base_, &error_base, &major, &minor)) {
        const unsigned int changes = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
        XkbSelectEvents(display_, XkbUseCoreKbd, changes, changes);
    } else {
        xkb_event_base_ = -1;
    }
    grab_all();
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

void X11Hotkeys::grab_all() {
    const Window root = DefaultRootWindow(display_);
    for (const Grab& grab : grabs_) XUngrabKey(display_, static_cast<int>(grab.keycode), grab.modifiers, root);
    grabs_.clear();
    bindings_.clear();

    const unsigned int alt = modifier_of(display_, XK_Alt_L, Mod1Mask);
    const unsigned int num_lock = modifier_of(display_, XK_Num_Lock, Mod2Mask);
    const unsigned int base = ControlMask | alt;
    const unsigned int lock_variants[] = {0, LockMask, num_lock, LockMask | num_lock};
    std::vector<std::string> taken;
    for (const HotkeyDefinition& hotkey : HOTKEYS) {
        const unsigned int keycode = XKeysymToKeycode(display_, hotkey.key);
        if (keycode == 0) {
            taken.emplace_back(hotkey.name);
            continue;
        }
        bool refused = false;
        for (const unsigned int locks : lock_variants) {
            XSync(display_, False);
            error_noted = false;
            XGrabKey(display_, static_cast<int>(keycode), base | locks, root, False, GrabModeAsync, GrabModeAsync);
            XSync(display_, False);
            if (error_noted) {
                refused = true;  // another client holds this combination
            } else {
                grabs_.push_back({keycode, base | locks});
            }
        }
        if (refused) taken.emplace_back(hotkey.name);
        bindings_.push_back({hotkey.request, keycode});
    }

    bool changed = false;
    {
        const std::lock_guard lock(taken_mutex_);
        changed = taken != taken_;
        taken_ = std::move(taken);
    }
    if (changed && wake_) wake_();
}

std::optional<CaptureRequest> X11Hotkeys::take_request() {
    const int pending = pending_.exchange(-1);
    if (pending < 0) return std::nullopt;
    return static_cast<CaptureRequest>(pending);
}

std::vector<std::string> X11Hotkeys::taken() const {
    const std::lock_guard lock(taken_mutex_);
    return taken_;
}

void X11Hotkeys::listen() {
    const int connection = ConnectionNumber(display_);
    for (;;) {
        bool mapping_changed = false;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
                mapping_changed |= event.xmapping.request != MappingPointer;
                continue;
            }
            if (xkb_event_base_ >= 0 && event.type == xkb_event_base_) {
                const auto& notice = reinterpret_cast<const XkbEvent&>(event);
                if (notice.any.xkb_type == XkbNewKeyboardNotify || notice.any.xkb_type == XkbMapNotify) {
                    XkbRefreshKeyboardMapping(const_cast<XkbMapNotifyEvent*>(&notice.map));
                    mapping_changed = true;
                }
                continue;
            }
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
        if (mapping_changed) grab_all();

        bool missing = false;
        {
            const std::lock_guard lock(taken_mutex_);
            missing = !taken_.empty();
        }
        pollfd watched[2] = {{connection, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        const int ready = poll(watched, 2, missing ? RETRY_MILLISECONDS : -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (ready == 0) {
            grab_all();
            continue;
        }
        if (watched[1].revents != 0) return;
        if ((watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
    }
}

}  // namespace glimtra
