#include "platform/x11/hotkeys.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/keysym.h>

#include <cstring>
#include <utility>

namespace glimtra {
namespace {

struct HotkeyDefinition {
    CaptureRequest request;
    KeySym key;
    const char* place;  // the XKB name of the key that types the letter on a US keyboard
    const char* name;
};

constexpr HotkeyDefinition HOTKEYS[] = {
    {CaptureRequest::SelectRegion, XK_c, "AB03", "Ctrl + Alt + C"},
    {CaptureRequest::ReadLastRegion, XK_r, "AD04", "Ctrl + Alt + R"},
    {CaptureRequest::ToggleFollow, XK_f, "AC04", "Ctrl + Alt + F"},
};

// How often keys that another program holds are tried again. There is no notice when a grab
// ends, so this is the one timer; it runs only while a key is missing.
constexpr auto RETRY_INTERVAL = std::chrono::milliseconds(3000);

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

// The key for a hotkey's letter, as shortcuts in the window choose it (see layout_keys.hpp): the
// key that types the letter in some group of the layout (the Latin one of "us,ru"), else, where
// no group types it (a Cyrillic or Greek layout alone), the key in the letter's place on a US
// keyboard. 0 when the keyboard has neither.
unsigned int hotkey_keycode(Display* display, const HotkeyDefinition& hotkey) {
    XkbDescPtr keyboard = XkbGetMap(display, XkbKeySymsMask, XkbUseCoreKbd);
    if (keyboard == nullptr) return XKeysymToKeycode(display, hotkey.key);
    unsigned int found = 0;
    for (int code = keyboard->min_key_code; code <= keyboard->max_key_code && found == 0; ++code) {
        const auto key = static_cast<KeyCode>(code);
        for (int group = 0; group < XkbKeyNumGroups(keyboard, key) && found == 0; ++group) {
            if (XkbKeySymEntry(keyboard, key, 0, group) == hotkey.key) found = key;
        }
    }
    if (found == 0 && XkbGetNames(display, XkbKeyNamesMask, keyboard) == Success && keyboard->names != nullptr &&
        keyboard->names->keys != nullptr) {
        for (int code = keyboard->min_key_code; code <= keyboard->max_key_code && found == 0; ++code) {
            if (std::strncmp(keyboard->names->keys[code].name, hotkey.place, XkbKeyNameLength) == 0) {
                found = static_cast<unsigned int>(code);
            }
        }
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return found;
}

}  // namespace

X11Hotkeys::X11Hotkeys(std::shared_ptr<InterfaceQueue> queue) : watch_(nullptr, std::move(queue)) {
    Display* display = watch_.display();
    if (display == nullptr) return;
    if (XExtCodes* codes = XAddExtension(display)) XESetError(display, codes->extension, note_error);
    // Held keys repeat as presses only; otherwise each repeat would look like a release and a press.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    // A new layout (setxkbmap, a desktop's layout switcher) comes as XKB notices; the core
    // MappingNotify covers servers without XKB.
    int opcode = 0, error_base = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(display, &opcode, &xkb_event_base_, &error_base, &major, &minor)) {
        const unsigned int changes = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
        XkbSelectEvents(display, XkbUseCoreKbd, changes, changes);
    } else {
        xkb_event_base_ = -1;
    }
    grab_all();
    watch_.start([this](WatchTurn why) { return listen(why); });
}

X11Hotkeys::~X11Hotkeys() {
    watch_.stop();
    if (Display* display = watch_.display()) {
        const Window root = DefaultRootWindow(display);
        for (const Grab& grab : grabs_) XUngrabKey(display, static_cast<int>(grab.keycode), grab.modifiers, root);
        XSync(display, False);
    }
}

void X11Hotkeys::grab_all() {
    Display* display = watch_.display();
    const Window root = DefaultRootWindow(display);
    for (const Grab& grab : grabs_) XUngrabKey(display, static_cast<int>(grab.keycode), grab.modifiers, root);
    grabs_.clear();
    bindings_.clear();

    const unsigned int alt = modifier_of(display, XK_Alt_L, Mod1Mask);
    const unsigned int num_lock = modifier_of(display, XK_Num_Lock, Mod2Mask);
    const unsigned int base = ControlMask | alt;
    const unsigned int lock_variants[] = {0, LockMask, num_lock, LockMask | num_lock};
    std::vector<std::string> taken;
    for (const HotkeyDefinition& hotkey : HOTKEYS) {
        const unsigned int keycode = hotkey_keycode(display, hotkey);
        if (keycode == 0) {
            taken.emplace_back(hotkey.name);
            continue;
        }
        bool refused = false;
        for (const unsigned int locks : lock_variants) {
            XSync(display, False);
            error_noted = false;
            XGrabKey(display, static_cast<int>(keycode), base | locks, root, False, GrabModeAsync, GrabModeAsync);
            XSync(display, False);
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
    if (changed) watch_.post({});
}

std::optional<CaptureRequest> X11Hotkeys::take_request() { return std::exchange(pending_, std::nullopt); }

std::vector<std::string> X11Hotkeys::taken() const {
    const std::lock_guard lock(taken_mutex_);
    return taken_;
}

std::optional<std::chrono::milliseconds> X11Hotkeys::listen(WatchTurn why) {
    Display* display = watch_.display();
    if (why == WatchTurn::TimedOut) grab_all();
    bool mapping_changed = false;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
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
            XUngrabKeyboard(display, event.xkey.time);
            XFlush(display);
            watch_.post([this, request = binding.request] { pending_ = request; });
        }
    }
    if (mapping_changed) grab_all();

    const std::lock_guard lock(taken_mutex_);
    if (taken_.empty()) return std::nullopt;
    return RETRY_INTERVAL;
}

}  // namespace glimtra
