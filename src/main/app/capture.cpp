#include <utility>

#include "main/app/app.hpp"
#include "main/settings/last_region.hpp"

namespace glimtra {

void App::capture_screen(WindowShell& shell, CaptureRequest request) {
    if (busy() || !screen_capture_) return;  // as a paste: no message while a job runs
    ScreenCapture& capture = *screen_capture_;

    std::optional<CaptureResult> result;
    if (request == CaptureRequest::ReadLastRegion && last_region_) {
        result = capture.read_region(*last_region_);
        // A region that the screens no longer show is chosen anew.
        const auto* again = std::get_if<std::optional<CapturedRegion>>(&*result);
        if (again && *again && !region_is_usable((*again)->region)) result.reset();
    }
    const bool selected = !result;
    if (selected) result = capture.select_region(std::string(interface_texts().text("OverlayHint")));

    if (const auto* error = std::get_if<PlatformError>(&*result)) {
        set_status(Message{"CaptureError", {error->detail}});
        return;
    }
    auto& captured = std::get<std::optional<CapturedRegion>>(*result);
    if (!captured || !region_is_usable(captured->region)) {  // cancelled, or a mere click
        // The overlay's cancel is said, unless following's own message stands.
        if (selected && !follow_.active) set_status("CaptureCancelled");
        return;
    }
    Result<> unsaved = Done{};
    if (selected) {
        last_region_ = captured->region;
        unsaved = save_last_region(captured->region);
        // Following goes on with the region just chosen.
        if (follow_.active && follow_.region != captured->region) {
            stop_following(true);
            toggle_following();
        }
    }
    shell.show_without_focus();  // the result must show; the game keeps the keyboard
    take_screen_image(shell, std::move(captured->image));
    if (const auto* failure = std::get_if<Message>(&unsaved)) set_status(*failure);  // read all the same
}

void App::serve_capture_request(WindowShell& shell) {
    if (const auto request = screen_capture_->take_request()) {
        if (*request == CaptureRequest::ToggleFollow) {
            toggle_following();
        } else {
            waiting_capture_ = *request;
        }
    }
    if (!waiting_capture_) return;
    if (busy() && shows_progress()) {
        waiting_capture_.reset();
        set_status("Busy");
        return;
    }
    if (busy()) {
        set_status("CaptureWaits");
        return;
    }
    const CaptureRequest request = *std::exchange(waiting_capture_, std::nullopt);
    if (status_.key == "CaptureWaits") {
        if (follow_.active) {
            show_following();
        } else {
            set_status("Ready");
        }
    }
    capture_screen(shell, request);
}

HotkeyReach App::hotkey_reach() const {
    return screen_capture_ ? screen_capture_->hotkey_reach() : HotkeyReach::Everywhere;
}

void App::report_taken_hotkeys() {
    if (!screen_capture_) return;
    // The keys work only over X programs here, or through the desktop's shortcuts: said at the
    // start, or once the desktop has answered, and when that changes.
    if (const HotkeyReach reach = hotkey_reach(); reach != std::exchange(reported_reach_, reach)) {
        if (reach == HotkeyReach::XProgramsOnly) set_status("HotkeysLimited");
        if (reach == HotkeyReach::DesktopShortcuts) set_status("HotkeysThroughDesktop");
        if (reach == HotkeyReach::DesktopShortcutsWithoutKeys) set_status("DesktopShortcutsWithoutKeys");
    }
    std::vector<std::string> taken = screen_capture_->taken_hotkeys();
    if (taken == taken_hotkeys_) return;
    taken_hotkeys_ = std::move(taken);
    std::string names;
    for (const std::string& hotkey : taken_hotkeys_) names += (names.empty() ? "" : ", ") + hotkey;
    if (!names.empty()) {
        set_status(Message{"HotkeyTaken", {names}});
    } else if (status_.key == "HotkeyTaken") {
        set_status("Ready");
    }
}

}  // namespace glimtra
