/*
 * Copies pixels of the live screen into memory with GDI, converts them to RGBA, and can blank the
 * program's own window meanwhile. ScreenPixels::read makes a bitmap the size of the area and fills
 * it with BitBlt; rgba() then passes a part of it to bgrx_to_rgba. Two coordinate systems meet
 * here: areas to read are in virtual-screen coordinates, while parts of a picture count from its
 * own top left corner. A HiddenWindow has to exist before the read, and wait_until_repainted()
 * comes before reading what lay under the window.
 */
#include "platform/win32/screen_grab.hpp"

#include <algorithm>
#include <cstring>
#include <thread>

#include <windows.h>

namespace glimtra {
namespace {

// Windows that were under ours repaint themselves once it is cut out; a game does so every frame.
constexpr auto REPAINT_SETTLE = std::chrono::milliseconds(40);

}  // namespace

ScreenImage bgrx_to_rgba(std::span<const std::uint8_t> pixels, std::uint32_t width, const ScreenRegion& part) {
    if (part.x < 0 || part.y < 0) return {};
    // Summed in 64 bits: in 32 bits, x 10 with width 4294967295 would wrap to 9 and could pass the
    // bounds check below.
    const std::uint64_t right = std::uint64_t(part.x) + part.width, bottom = std::uint64_t(part.y) + part.height;
    // An incomplete last row does not count: 40 bytes at width 4 are 10 pixels, so 2 rows. Width 0
    // gives no rows instead of a division by zero.
    const std::uint64_t rows = width == 0 ? 0 : pixels.size() / 4 / width;
    if (right > width || bottom > rows) return {};
    ScreenImage out{part.width, part.height, std::vector<std::uint8_t>(std::size_t{part.width} * part.height * 4)};
    std::uint8_t* target = out.pixels.data();
    for (std::uint32_t y = 0; y < part.height; ++y) {
        // In a picture 4 pixels wide, a part at x 1, y 2 starts at byte (2 * 4 + 1) * 4 = 36.
        const std::uint8_t* source =
            pixels.data() + ((std::size_t(part.y) + y) * width + std::size_t(part.x)) * 4;
        for (std::uint32_t x = 0; x < part.width; ++x, source += 4) {
            *target++ = source[2];
            *target++ = source[1];
            *target++ = source[0];
            *target++ = 255;
        }
    }
    return out;
}

ScreenRegion clip_region(const ScreenRegion& region, const ScreenRegion& screen) {
    const std::int64_t left = std::max<std::int64_t>(region.x, screen.x);
    const std::int64_t top = std::max<std::int64_t>(region.y, screen.y);
    // A region at x -10, 30 wide, on a screen from 0 to 1920 gets left 0 and right 20, so 20
    // pixels remain.
    const std::int64_t right = std::min(std::int64_t{region.x} + region.width, std::int64_t{screen.x} + screen.width);
    const std::int64_t bottom = std::min(std::int64_t{region.y} + region.height, std::int64_t{screen.y} + screen.height);
    // Regions that merely touch end here too. Past this point both differences are positive, so
    // the casts to unsigned keep their value.
    if (right <= left || bottom <= top) return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), 0, 0};
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::uint32_t>(right - left),
            static_cast<std::uint32_t>(bottom - top)};
}

ScreenRegion virtual_screen() {
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (width <= 0 || height <= 0) return {};
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), static_cast<std::uint32_t>(width),
            static_cast<std::uint32_t>(height)};
}

ScreenRegion clip_to_screen(const ScreenRegion& region) { return clip_region(region, virtual_screen()); }

std::optional<ScreenRegion> window_area(HWND window) {
    RECT rect{};
    // A minimized window still counts as visible to IsWindowVisible, hence the separate IsIconic
    // test.
    if (window == nullptr || !IsWindowVisible(window) || IsIconic(window) || !GetWindowRect(window, &rect)) {
        return std::nullopt;
    }
    if (rect.right <= rect.left || rect.bottom <= rect.top) return std::nullopt;
    return ScreenRegion{rect.left, rect.top, static_cast<std::uint32_t>(rect.right - rect.left),
                        static_cast<std::uint32_t>(rect.bottom - rect.top)};
}

ScreenPixels::~ScreenPixels() {
    if (dc_ != nullptr) {
        // GDI does not delete a bitmap that is still selected into a device context, so the
        // earlier object goes back in first. The null checks let this clean up after a make() that
        // stopped halfway.
        if (replaced_ != nullptr) SelectObject(dc_, static_cast<HGDIOBJ>(replaced_));
        DeleteDC(dc_);
    }
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
}

std::unique_ptr<ScreenPixels> ScreenPixels::make(const ScreenRegion& area) {
    // Both sizes become signed 32-bit values below, and the height is negated.
    if (area.width == 0 || area.height == 0 || area.width > 0x7fffffffu || area.height > 0x7fffffffu) return nullptr;
    std::unique_ptr<ScreenPixels> pixels(new ScreenPixels());
    pixels->area_ = area;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(area.width);
    info.bmiHeader.biHeight = -static_cast<LONG>(area.height);  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The pixel memory belongs to the bitmap, so bits_ is valid until the destructor deletes it.
    pixels->bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (pixels->bitmap_ == nullptr || bits == nullptr) return nullptr;
    pixels->bits_ = static_cast<std::uint8_t*>(bits);
    pixels->dc_ = CreateCompatibleDC(nullptr);
    if (pixels->dc_ == nullptr) return nullptr;
    pixels->replaced_ = SelectObject(pixels->dc_, pixels->bitmap_);
    if (pixels->replaced_ == nullptr || pixels->replaced_ == HGDI_ERROR) {
        // Cleared so that the destructor does not select HGDI_ERROR back into the context.
        pixels->replaced_ = nullptr;
        return nullptr;
    }
    return pixels;
}

std::unique_ptr<ScreenPixels> ScreenPixels::read(const ScreenRegion& area, bool layered) {
    auto pixels = make(area);
    if (!pixels) return nullptr;
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return nullptr;
    // The screen's context has its origin at the primary monitor, so area.x and area.y may be
    // negative.
    const bool copied = BitBlt(pixels->dc_, 0, 0, static_cast<int>(area.width), static_cast<int>(area.height), screen,
                               area.x, area.y, SRCCOPY | (layered ? CAPTUREBLT : 0)) != FALSE;
    ReleaseDC(nullptr, screen);
    GdiFlush();  // the bits are read directly
    if (!copied) return nullptr;
    return pixels;
}

std::unique_ptr<ScreenPixels> ScreenPixels::copy() const {
    auto pixels = make(area_);
    if (!pixels) return nullptr;
    // GDI may still hold batched drawing for the source picture; it has to land before its bytes
    // are copied.
    GdiFlush();
    std::memcpy(pixels->bits_, bits_, bytes().size());
    return pixels;
}

bool ScreenPixels::read_again(const ScreenRegion& part) {
    const ScreenRegion inside = clip_region(part, {0, 0, area_.width, area_.height});
    if (inside.width == 0 || inside.height == 0) return true;
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return false;
    // The target counts from the picture's corner, the source from the screen's origin: with
    // area_.x -1920, a part at x 100 is read from x -1820.
    const bool copied = BitBlt(dc_, inside.x, inside.y, static_cast<int>(inside.width), static_cast<int>(inside.height),
                               screen, area_.x + inside.x, area_.y + inside.y, SRCCOPY | CAPTUREBLT) != FALSE;
    ReleaseDC(nullptr, screen);
    GdiFlush();
    return copied;
}

ScreenImage ScreenPixels::rgba(const ScreenRegion& part) const {
    GdiFlush();
    return bgrx_to_rgba(bytes(), area_.width, part);
}

// Each early return leaves window_ null and covered_ empty, so the destructor then has nothing to
// undo.
HiddenWindow::HiddenWindow(HWND window, const ScreenRegion& area) {
    const auto shown = window_area(window);
    if (!shown || !regions_overlap(*shown, area)) return;
    HRGN empty = CreateRectRgn(0, 0, 0, 0);
    HRGN before = CreateRectRgn(0, 0, 0, 0);
    if (empty == nullptr || before == nullptr) {
        if (empty != nullptr) DeleteObject(empty);
        if (before != nullptr) DeleteObject(before);
        return;
    }
    // ERROR is also the answer for a window without a region. A null `before_` later makes
    // SetWindowRgn remove the empty region.
    if (GetWindowRgn(window, before) == ERROR) {
        DeleteObject(before);
        before = nullptr;
    }
    // The system owns a region once it is the window's.
    if (SetWindowRgn(window, empty, TRUE) == 0) {
        DeleteObject(empty);
        if (before != nullptr) DeleteObject(before);
        return;
    }
    window_ = window;
    before_ = before;
    covered_ = *shown;
    // The time runs from the moment of hiding, so work done before the wait counts: after a grab
    // of 25 ms, 15 ms are left to sleep.
    repainted_ = std::chrono::steady_clock::now() + REPAINT_SETTLE;
}

HiddenWindow::~HiddenWindow() {
    if (window_ == nullptr) return;
    // On success the system takes over `before_`, so it is deleted here just when the call fails.
    if (SetWindowRgn(window_, before_, TRUE) == 0 && before_ != nullptr) DeleteObject(before_);
}

// For a window left alone the time point is still the clock's epoch, so this returns at once.
void HiddenWindow::wait_until_repainted() const { std::this_thread::sleep_until(repainted_); }

}  // namespace glimtra
