#include "platform/win32/screen_capture.hpp"

#include <optional>
#include <utility>

#include "platform/win32/hotkeys.hpp"
#include "platform/win32/region_overlay.hpp"
#include "platform/win32/region_watch.hpp"
#include "platform/win32/screen_grab.hpp"

#include <windows.h>

namespace glimtra {
namespace {

PlatformError capture_error(std::string text) { return PlatformError{.detail = std::move(text)}; }

// Whether the system leaves windows out of captures on request. Before Windows 10 version 2004
// it takes the request without a word and shows the window black in captures instead.
bool system_excludes_from_capture() {
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return false;
    const auto get_version =
        reinterpret_cast<GetVersion>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (get_version == nullptr || get_version(&version) != 0) return false;
    return version.dwMajorVersion > 10 || (version.dwMajorVersion == 10 && version.dwBuildNumber >= 19041);
}

// True when `window` is left out of every capture from now on.
bool exclude_from_capture(HWND window) {
    if (window == nullptr || !system_excludes_from_capture()) return false;
    if (!SetWindowDisplayAffinity(window, WDA_EXCLUDEFROMCAPTURE)) return false;
    DWORD affinity = 0;
    return GetWindowDisplayAffinity(window, &affinity) && affinity == WDA_EXCLUDEFROMCAPTURE;
}

class Win32ScreenCapture final : public ScreenCapture {
public:
    Win32ScreenCapture(HWND own_window, std::shared_ptr<InterfaceQueue> queue)
        : own_window_(own_window), excluded_(exclude_from_capture(own_window)), queue_(queue),
          hotkeys_(std::move(queue)) {}
    ~Win32ScreenCapture() override { watch_.reset(); }
    Win32ScreenCapture(const Win32ScreenCapture&) = delete;
    Win32ScreenCapture& operator=(const Win32ScreenCapture&) = delete;

    std::optional<CaptureRequest> take_request() override { return hotkeys_.take_request(); }
    std::vector<std::string> taken_hotkeys() const override { return hotkeys_.taken(); }

    CaptureResult select_region(const std::string& hint) override {
        const ScreenRegion screen = virtual_screen();
        // The screen is frozen before the overlay shows, with our window cut out, and stays so
        // until the overlay is gone.
        std::optional<HiddenWindow> hidden;
        if (!excluded_) hidden.emplace(own_window_, screen);
        auto frozen = ScreenPixels::read(screen);
        if (!frozen) return capture_error("the screen could not be read");
        if (hidden && hidden->covered().width > 0) {
            // The whole screen as it was at once, then the place our window left, repainted.
            hidden->wait_until_repainted();
            const ScreenRegion& gone = hidden->covered();
            frozen->read_again({gone.x - screen.x, gone.y - screen.y, gone.width, gone.height});
        }
        return select_on_overlay(*frozen, hint);
    }

    CaptureResult read_region(const ScreenRegion& region) override {
        const ScreenRegion visible = clip_to_screen(region);
        if (!region_is_usable(visible)) return CapturedRegion{visible, {}};
        std::optional<HiddenWindow> hidden;
        if (!excluded_) {
            hidden.emplace(own_window_, visible);
            hidden->wait_until_repainted();
        }
        const auto pixels = ScreenPixels::read(visible);
        if (!pixels) return capture_error("the screen could not be read");
        return CapturedRegion{visible, pixels->rgba({0, 0, visible.width, visible.height})};
    }

    void watch(std::optional<ScreenRegion> region) override {
        watch_.reset();
        if (region) watch_ = std::make_unique<RegionWatch>(own_window_, !excluded_, *region, queue_);
    }

    WatchReport take_watch_report() override { return watch_ ? watch_->take_report() : WatchReport{}; }

private:
    HWND own_window_;
    bool excluded_;  // the system leaves our window out of captures
    std::shared_ptr<InterfaceQueue> queue_;
    std::unique_ptr<RegionWatch> watch_;
    Win32Hotkeys hotkeys_;
};

}  // namespace

std::unique_ptr<ScreenCapture> make_win32_screen_capture(void* own_window, std::shared_ptr<InterfaceQueue> queue) {
    return std::make_unique<Win32ScreenCapture>(static_cast<HWND>(own_window), std::move(queue));
}

}  // namespace glimtra
