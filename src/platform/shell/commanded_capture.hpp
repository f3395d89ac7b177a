#pragma once

#include <deque>
#include <memory>

#include "main/screen/screen_capture.hpp"

namespace glimtra {

// Capture requests that come from elsewhere than the keys: the commands of later starts, and the
// program's own first start with --capture, --repeat or --follow. Interface thread only.
struct CommandedRequests {
    std::deque<CaptureRequest> pending;
};

// The desktop's capture, taking the commanded requests as if their keys had been pressed: a key
// pressed first comes first, then the commands in the order given.
class CommandedCapture final : public ScreenCapture {
public:
    CommandedCapture(std::unique_ptr<ScreenCapture> desktop, std::shared_ptr<CommandedRequests> commands)
        : desktop_(std::move(desktop)), commands_(std::move(commands)) {}

    std::optional<CaptureRequest> take_request() override {
        if (auto pressed = desktop_->take_request()) return pressed;
        if (commands_->pending.empty()) return std::nullopt;
        const CaptureRequest next = commands_->pending.front();
        commands_->pending.pop_front();
        return next;
    }
    CaptureResult select_region(const std::string& hint) override { return desktop_->select_region(hint); }
    CaptureResult read_region(const ScreenRegion& region) override { return desktop_->read_region(region); }
    void watch(std::optional<ScreenRegion> region) override { desktop_->watch(region); }
    WatchReport take_watch_report() override { return desktop_->take_watch_report(); }
    std::vector<std::string> taken_hotkeys() const override { return desktop_->taken_hotkeys(); }
    HotkeyReach hotkey_reach() const override { return desktop_->hotkey_reach(); }

private:
    std::unique_ptr<ScreenCapture> desktop_;
    std::shared_ptr<CommandedRequests> commands_;
};

}  // namespace glimtra
