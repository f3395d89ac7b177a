#pragma once

#include <optional>
#include <string>
#include <vector>

#include "main/failure.hpp"
#include "main/screen/screen_image.hpp"
#include "main/screen/screen_region.hpp"

namespace glimtra {

// What the capture hotkeys ask for.
enum class CaptureRequest {
    SelectRegion,    // Ctrl + Alt + C: freeze the screen and let the user drag a rectangle
    ReadLastRegion,  // Ctrl + Alt + R: the remembered rectangle of the live screen, no overlay
    ToggleFollow,    // Ctrl + Alt + F: follow the remembered rectangle as it changes, or stop
};

struct CapturedRegion {
    ScreenRegion region;  // the rectangle actually read (clipped to the screen)
    ScreenImage image;
};
// Empty when the user cancelled the selection.
using CaptureResult = PlatformResult<std::optional<CapturedRegion>>;

// What watching a region has seen since it was last asked.
struct WatchReport {
    bool covered = false;                 // our window lies over the region; nothing is grabbed
    std::optional<ScreenImage> settled;   // the region after a change, once it stayed so for one more grab
};

// Where the capture hotkeys reach the program.
enum class HotkeyReach {
    Everywhere,        // whatever program has the focus
    Unsettled,         // not known yet: the desktop has not answered whether it takes them
    XProgramsOnly,     // only while an X program has the focus (X grabs on a Wayland desktop): the
                       // desktop's own shortcuts must start `glimtra --capture`, `--repeat` and `--follow`
    DesktopShortcuts,  // the desktop's global shortcuts deliver them, whatever has the focus
    DesktopShortcutsWithoutKeys,  // the desktop took the shortcuts but gave them no keys yet; until the
                                  // user does in its settings, the X grabs work over X programs
};

// The screen as the platform offers it: hotkeys that arrive between frames, and the two ways of
// reading a region. Our own window never shows in what is read.
class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    // The hotkey pressed since the last call, if any.
    virtual std::optional<CaptureRequest> take_request() = 0;
    // Blocks while the user selects, with `hint` (how to select, in the interface language) on the
    // screen; a cancelled selection leaves the screen as it was.
    virtual CaptureResult select_region(const std::string& hint) = 0;
    virtual CaptureResult read_region(const ScreenRegion& region) = 0;
    // Watches `region` of the live screen (none: stops): grabbed a few times a second, away from
    // the interface thread, which is woken when there is something to report.
    virtual void watch(std::optional<ScreenRegion> region) = 0;
    virtual WatchReport take_watch_report() = 0;
    // The hotkeys, as the user types them ("Ctrl + Alt + C"), that another program holds.
    virtual std::vector<std::string> taken_hotkeys() const = 0;
    virtual HotkeyReach hotkey_reach() const { return HotkeyReach::Everywhere; }
};

}  // namespace glimtra
