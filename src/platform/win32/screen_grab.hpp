#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "main/screen/screen_image.hpp"
#include "main/screen/screen_region.hpp"

// The handle types of <windows.h>, which stays out of the headers.
struct HBITMAP__;
struct HDC__;
struct HRGN__;
struct HWND__;

namespace glimtra {

// `part` of a picture `width` pixels wide, held as 32-bit pixels (blue, green, red, unused), rows
// top to bottom without gaps, as straight RGBA with alpha 255. Empty when `part` does not lie
// inside the picture.
ScreenImage bgrx_to_rgba(std::span<const std::uint8_t> pixels, std::uint32_t width, const ScreenRegion& part);

// `region` cut to `screen`; a region wholly outside has zero size.
ScreenRegion clip_region(const ScreenRegion& region, const ScreenRegion& screen);

// The virtual screen: all monitors, in physical pixels; its origin is the primary monitor's top
// left corner, so it may start at negative coordinates.
ScreenRegion virtual_screen();
ScreenRegion clip_to_screen(const ScreenRegion& region);

// Where `window` shows on the screen, frame included; nothing while it is hidden or minimized.
std::optional<ScreenRegion> window_area(HWND__* window);

// Pixels of the screen in a 32-bit top-down DIB section (blue, green, red, unused), read with
// BitBlt from the screen.
class ScreenPixels {
public:
    ~ScreenPixels();
    ScreenPixels(const ScreenPixels&) = delete;
    ScreenPixels& operator=(const ScreenPixels&) = delete;

    // `area` of the live screen (virtual-screen coordinates, inside it); nothing when the system
    // refuses. `layered`: with the layered windows above the area (CAPTUREBLT).
    static std::unique_ptr<ScreenPixels> read(const ScreenRegion& area, bool layered = true);
    // A copy, drawn on separately.
    std::unique_ptr<ScreenPixels> copy() const;
    // Reads `part` (relative to this picture) from the live screen again.
    bool read_again(const ScreenRegion& part);

    // The part `part` (relative to this picture) as straight RGBA, alpha 255.
    ScreenImage rgba(const ScreenRegion& part) const;
    std::span<std::uint8_t> bytes() { return {bits_, std::size_t{area_.width} * area_.height * 4}; }
    std::span<const std::uint8_t> bytes() const { return {bits_, std::size_t{area_.width} * area_.height * 4}; }
    // A memory device context that holds the picture, to paint from.
    HDC__* dc() const { return dc_; }
    const ScreenRegion& area() const { return area_; }

private:
    ScreenPixels() = default;
    static std::unique_ptr<ScreenPixels> make(const ScreenRegion& area);

    ScreenRegion area_;
    HDC__* dc_ = nullptr;
    HBITMAP__* bitmap_ = nullptr;
    void* replaced_ = nullptr;  // what the DC held before the bitmap
    std::uint8_t* bits_ = nullptr;
};

// While it lives, our own window shows nothing (an empty window region), so that it never shows
// in a read of the screen; it keeps its place, its size and the focus. Only where the system
// cannot leave the window out of captures by itself. On the window's own thread.
class HiddenWindow {
public:
    // `area` is what will be read: a window that does not overlap it is left alone.
    HiddenWindow(HWND__* window, const ScreenRegion& area);
    ~HiddenWindow();
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    // Where our window was (virtual-screen coordinates); empty when it was left alone.
    const ScreenRegion& covered() const { return covered_; }
    // Returns once the windows that were under ours have had time to repaint.
    void wait_until_repainted() const;

private:
    HWND__* window_ = nullptr;  // null: left alone
    HRGN__* before_ = nullptr;  // the window's region before; null: it had none
    ScreenRegion covered_{};
    std::chrono::steady_clock::time_point repainted_{};
};

}  // namespace glimtra
