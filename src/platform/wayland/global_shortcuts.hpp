#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "main/app/interface_queue.hpp"
#include "main/screen/screen_capture.hpp"

namespace glimtra {

// The capture keys as global shortcuts of the desktop, through its
// org.freedesktop.portal.GlobalShortcuts on the session bus (KDE Plasma offers it): a session
// with the three shortcuts "capture", "repeat" and "follow", Ctrl + Alt + C, R and F as the
// preferred keys. The desktop may show the user a dialog to confirm or change them; from then on
// they work whatever program has the focus, Wayland ones too. Some desktops take them without
// keys, for the user to choose in their settings; the state follows what the desktop reports. A thread of its own talks to the
// portal; an activated shortcut and any change of the state wake the interface thread through
// `queue`. Where there is no such portal the state soon becomes Unavailable and nothing else
// happens. The session is closed with the object.
class PortalShortcuts {
public:
    enum class State {
        Asking,       // the portal has not answered yet (or the user has not)
        Bound,        // the desktop delivers the shortcuts, on the keys it says
        Unassigned,   // taken, but the desktop gave them no keys yet: the user sets them in its settings
        Unavailable,  // no portal, refused by the user or the desktop, or the session ended
    };

    explicit PortalShortcuts(std::shared_ptr<InterfaceQueue> queue);
    ~PortalShortcuts();
    PortalShortcuts(const PortalShortcuts&) = delete;
    PortalShortcuts& operator=(const PortalShortcuts&) = delete;

    State state() const { return state_.load(); }
    // The last shortcut activated since the previous call. The interface thread.
    std::optional<CaptureRequest> take_request() { return std::exchange(*pending_, std::nullopt); }

private:
    void run();

    std::shared_ptr<InterfaceQueue> queue_;
    std::shared_ptr<std::optional<CaptureRequest>> pending_ = std::make_shared<std::optional<CaptureRequest>>();
    std::atomic<State> state_{State::Asking};
    int stop_fd_ = -1;
    std::thread thread_;
};

// A key of ours ("Ctrl + Alt + C") in the notation that the shortcuts portal takes
// ("CTRL+ALT+c"): modifiers in capitals, the key by its keysym name.
std::string xdg_shortcut_trigger(std::string_view hotkey);

}  // namespace glimtra
