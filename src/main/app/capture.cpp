#include <utility>

#include "main/app/app.hpp"
#include "main/settings/last_region.hpp"

namespace glimtra {

void capture_screen(App& app, WindowShell& shell, CaptureRequest request) {
    if (app.busy() || !app.screen_capture) return;  // as a paste: no message while a job runs
    ScreenCapture& capture = *app.screen_capture;

    std::optional<CaptureResult> result;
    if (request == CaptureRequest::ReadLastRegion && app.last_region) {
        result = capture.read_region(*app.last_region);
        // A region that the screens no longer show is chosen anew.
        const auto* again = std::get_if<std::optional<CapturedRegion>>(&*result);
        if (again && *again && !region_is_usable((*again)->region)) result.reset();
    }
    const bool selected = !result;
    if (selected) result = capture.select_region(std::string(interface_texts(app).text("OverlayHint")));

    if (const auto* error = std::get_if<PlatformError>(&*result)) {
        set_status(app, Failure{"CaptureError", {error->detail}});
        return;
    }
    auto& captured = std::get<std::optional<CapturedRegion>>(*result);
    if (!captured || !region_is_usable(captured->region)) return;  // cancelled, or a mere click
    if (selected) {
        app.last_region = captured->region;
        save_last_region(captured->region);
        // Following goes on with the region just chosen.
        if (app.follow.active && app.follow.region != captured->region) {
            stop_following(app, true);
            toggle_following(app);
        }
    }
    shell.show_without_focus();  // the result must show; the game keeps the keyboard
    take_screen_image(app, shell, std::move(captured->image));
}

void report_taken_hotkeys(App& app) {
    if (!app.screen_capture) return;
    std::vector<std::string> taken = app.screen_capture->taken_hotkeys();
    if (taken == app.taken_hotkeys) return;
    app.taken_hotkeys = std::move(taken);
    std::string names;
    for (const std::string& hotkey : app.taken_hotkeys) names += (names.empty() ? "" : ", ") + hotkey;
    if (!names.empty()) {
        set_status(app, Failure{"HotkeyTaken", {names}});
    } else if (app.status.key == "HotkeyTaken") {
        set_status(app, "Ready");
    }
}

}  // namespace glimtra
