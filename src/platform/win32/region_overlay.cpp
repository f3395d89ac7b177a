/*
 * Shows a frozen picture of the screen in a topmost window, lets the user drag out a rectangle,
 * and returns it with pixels cut from that picture, not from the live screen. select_on_overlay
 * constructs an Overlay, whose show makes the window and whose run pumps messages until the window
 * procedure moves state_ away from Selecting. Mouse messages change the selection and invalidate
 * what it touches; painting then rebuilds those parts. Inside the overlay, coordinates count from
 * its top-left corner; only the result is shifted back to the screen. The process-wide end request
 * also lives here, and cancels a running selection.
 */
#include "platform/win32/region_overlay.hpp"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/win32/end_request.hpp"

#include <windows.h>
#include <windowsx.h>
#include <shellscalingapi.h>

namespace glimtra {
namespace {

// The flag is what end_requested answers from; the event only wakes waits, so ending still works
// when no event could be made.
std::atomic<bool> end_wanted{false};

// What is kept of each colour channel outside the selection, out of 256.
constexpr unsigned DIM_KEEP = 160;
// The interface's accent colour (teal), and the boxes of the size label and the hint, and their text.
constexpr COLORREF ACCENT = RGB(115, 219, 202);
constexpr COLORREF LABEL_FILL = RGB(14, 24, 38);
constexpr COLORREF LABEL_TEXT = RGB(240, 245, 252);
// Sizes in pixels at 96 dpi; the overlay scales them with the monitor.
constexpr double TEXT_SIZE = 13;
constexpr double LABEL_PADDING = 3;
constexpr double LABEL_GAP = 4;
constexpr double HINT_PADDING = 8;
constexpr double HINT_MARGIN = 24;  // from the top (or bottom) of the monitor
// A window that raises itself above every other (a game, a notification) is put under the
// overlay again this often.
constexpr UINT TOPMOST_INTERVAL_MS = 250;
constexpr UINT_PTR TOPMOST_TIMER = 1;
// Used only without an event: run then wakes at least this often to look at the flag.
constexpr DWORD END_CHECK_INTERVAL_MS = 200;

constexpr wchar_t WINDOW_CLASS[] = L"GlimtraCaptureOverlay";

// A half-open rectangle: x + width is the first column outside it. A default Box is empty, which
// the layout code uses for "nothing to draw".
struct Box {
    int x = 0, y = 0, width = 0, height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    // An empty box adds nothing, wherever it lies; otherwise a default Box would stretch every
    // union to the origin.
    Box united(const Box& other) const {
        if (empty()) return other;
        if (other.empty()) return *this;
        const int left = std::min(x, other.x), top = std::min(y, other.y);
        const int right = std::max(x + width, other.x + other.width);
        const int bottom = std::max(y + height, other.y + other.height);
        return {left, top, right - left, bottom - top};
    }
    // Boxes that do not meet give size 0, never a negative one: columns 0 to 10 and 20 to 30 give
    // left 20, right 10, width 0. The position then means nothing, so test with empty().
    Box intersected(const Box& other) const {
        const int left = std::max(x, other.x), top = std::max(y, other.y);
        const int right = std::min(x + width, other.x + other.width);
        const int bottom = std::min(y + height, other.y + other.height);
        return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
    }
    RECT rect() const { return {x, y, x + width, y + height}; }
};

// The first call measures, the second converts. The length is passed explicitly, so no terminator
// is counted and the string has exactly the converted size.
std::wstring utf16(const std::string& text) {
    if (text.empty() || text.size() > INT_MAX) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) return {};
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// Pixels per 96 dpi pixel on `monitor`. GetDpiForMonitor comes with Windows 8.1; before it the
// system's one DPI holds for every monitor.
double monitor_scale(HMONITOR monitor) {
    using DpiForMonitor = decltype(&GetDpiForMonitor);
    // Looked up once and at run time, as a direct import would keep the program from starting
    // where the function does not exist. The library stays loaded because the pointer into it is
    // kept.
    static const DpiForMonitor dpi_for_monitor = []() -> DpiForMonitor {
        HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (shcore == nullptr) return nullptr;
        return reinterpret_cast<DpiForMonitor>(reinterpret_cast<void (*)()>(GetProcAddress(shcore, "GetDpiForMonitor")));
    }();
    UINT dpi_x = 0, dpi_y = 0;
    if (dpi_for_monitor != nullptr && monitor != nullptr &&
        SUCCEEDED(dpi_for_monitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) && dpi_y > 0) {
        // 144 dpi gives 1.5.
        return dpi_y / 96.0;
    }
    // Also reached with a null monitor; without a usable DPI the scale is 1.
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

// Serves one selection. The window holds this object's address, so it must not be copied or moved,
// and the frozen picture must outlive it.
class Overlay {
public:
    Overlay(const ScreenPixels& frozen, const std::string& hint)
        : frozen_(frozen), dimmed_(frozen.copy()), screen_(frozen.area()),
          whole_{0, 0, static_cast<int>(screen_.width), static_cast<int>(screen_.height)}, hint_(utf16(hint)) {
        // Without memory for a dimmed copy the overlay shows the screen undimmed; the frame still
        // marks the selection.
        if (dimmed_) {
            // Rounds down: a full channel of 255 becomes 255 * 160 / 256 = 159.
            for (std::uint8_t& byte : dimmed_->bytes()) byte = static_cast<std::uint8_t>(byte * DIM_KEEP / 256);
        }
        POINT pointer{};
        HMONITOR monitor = GetCursorPos(&pointer) ? MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST) : nullptr;
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (monitor != nullptr && GetMonitorInfoW(monitor, &info)) {
            const RECT& m = info.rcMonitor;
            // From screen to overlay coordinates: with the picture starting at x = -1920, a
            // monitor whose left edge is 0 starts at 1920 here. The intersection keeps the hint
            // inside the window.
            monitor_ = Box{m.left - screen_.x, m.top - screen_.y, m.right - m.left, m.bottom - m.top}.intersected(whole_);
        } else {
            monitor_ = whole_;
        }
        scale_ = std::clamp(monitor_scale(monitor), 1.0, 4.0);

        // A negative height asks for the height of the characters without the font's internal
        // leading. At scale 1.5 the size 13 becomes 19.5, rounded to 20.
        font_ = CreateFontW(-scaled(TEXT_SIZE), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS,
                            L"Segoe UI");
        measure_ = CreateCompatibleDC(nullptr);
        // The previous font is kept so that the destructor can put it back: a font must not be
        // deleted while a device context holds it.
        if (measure_ != nullptr && font_ != nullptr) measure_font_before_ = SelectObject(measure_, font_);
        accent_ = CreatePen(PS_SOLID, 1, ACCENT);
        label_fill_ = CreateSolidBrush(LABEL_FILL);
        // Comes last because it needs the scale, the monitor and the measuring context with its
        // font. Nothing is selected yet, so the hint starts at the top.
        hint_box_ = hint_box();
    }

    ~Overlay() {
        if (window_ != nullptr) {
            // DestroyWindow sends WM_NCDESTROY before it returns, and its handler clears window_;
            // the copy stays valid. The window goes first, while the members its messages use
            // still exist.
            HWND window = window_;
            KillTimer(window, TOPMOST_TIMER);
            if (GetCapture() == window) ReleaseCapture();
            // The keyboard goes back to the program that had it while the overlay still has it:
            // once the overlay is gone, Windows would give it to the next window in line instead.
            if (previous_front_ != nullptr && previous_front_ != window && IsWindow(previous_front_) &&
                GetForegroundWindow() == window) {
                SetForegroundWindow(previous_front_);
            }
            DestroyWindow(window);
        }
        if (measure_ != nullptr) {
            if (measure_font_before_ != nullptr) SelectObject(measure_, measure_font_before_);
            DeleteDC(measure_);
        }
        if (font_ != nullptr) DeleteObject(font_);
        if (accent_ != nullptr) DeleteObject(accent_);
        if (label_fill_ != nullptr) DeleteObject(label_fill_);
    }

    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    // window_ is set by the window procedure during CreateWindowExW, and cleared again if the
    // window is destroyed, so it alone tells whether there is a window.
    PlatformResult<> show() {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        // A window class is registered once per process; later overlays use the same one.
        static const ATOM window_class = [instance] {
            WNDCLASSEXW description{};
            description.cbSize = sizeof description;
            description.lpfnWndProc = procedure;
            description.hInstance = instance;
            description.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_CROSS));  // a number, not a name
            description.lpszClassName = WINDOW_CLASS;
            return RegisterClassExW(&description);
        }();
        // Must be read before the overlay takes the foreground, or the destructor would have no
        // program to give the keyboard back to.
        previous_front_ = GetForegroundWindow();
        if (window_class != 0) {
            CreateWindowExW(WS_EX_TOPMOST | WS_EX_LAYERED | WS_EX_TOOLWINDOW, WINDOW_CLASS, L"Glimtra capture", WS_POPUP,
                            screen_.x, screen_.y, whole_.width, whole_.height, nullptr, nullptr, instance, this);
        }
        if (window_ == nullptr) {
            return PlatformError{.detail = "the selection window cannot be made (error " +
                                           std::to_string(GetLastError()) + ")"};
        }
        // Fully opaque; a layered window shows only once it has its attributes.
        SetLayeredWindowAttributes(window_, 0, 255, LWA_ALPHA);
        ShowWindow(window_, SW_SHOW);
        SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_CROSS)));  // before the pointer moves
        // Escape needs the keyboard; the hotkey that started the selection lets us take it.
        SetForegroundWindow(window_);
        // Paints at once instead of when the queue is next idle.
        UpdateWindow(window_);
        SetTimer(window_, TOPMOST_TIMER, TOPMOST_INTERVAL_MS, nullptr);
        return Done{};
    }

    // Until the selection is taken or cancelled, or the program is asked to end (which cancels).
    // The thread's other windows get their messages meanwhile, as in any modal loop.
    std::optional<Box> run() {
        while (state_ == State::Selecting) {
            // Checked before every wait, so a request made before the overlay opened cancels it
            // too.
            if (end_requested()) return std::nullopt;
            HANDLE end = static_cast<HANDLE>(end_request_event());
            // With an event the wait has no time limit; without one it ends after
            // END_CHECK_INTERVAL_MS. MWMO_INPUTAVAILABLE makes it return for messages that were
            // already seen but not removed, which would otherwise lie in the queue until new input
            // came.
            MsgWaitForMultipleObjectsEx(end != nullptr ? 1 : 0, end != nullptr ? &end : nullptr,
                                        end != nullptr ? INFINITE : END_CHECK_INTERVAL_MS, QS_ALLINPUT,
                                        MWMO_INPUTAVAILABLE);
            MSG message;
            // The state is tested before each message is removed, so those behind the deciding one
            // stay queued for the loop outside.
            while (state_ == State::Selecting && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_QUIT) {
                    PostQuitMessage(static_cast<int>(message.wParam));  // for the window's own loop
                    return std::nullopt;
                }
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        if (state_ != State::Taken) return std::nullopt;
        return selection_;
    }

private:
    // Every handler that sets an outcome first checks for Selecting, so the first outcome stands.
    enum class State { Selecting, Taken, Cancelled };

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        // The first message that carries the object's address. Messages that arrive earlier find
        // no address and get the default handling.
        if (message == WM_NCCREATE) {
            auto* self = static_cast<Overlay*>(reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
            self->window_ = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<Overlay*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
        return self->handle(window, message, wparam, lparam);
    }

    LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        switch (message) {
        case WM_ERASEBKGND:
            return 1;  // every pixel is painted
        case WM_PAINT:
            paint();
            return 0;
        case WM_LBUTTONDOWN:
            // The macros keep the sign: with the mouse captured, a pointer left of or above the
            // window has negative coordinates.
            anchor_ = POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            SetCapture(window);
            select(*anchor_, *anchor_);
            return 0;
        case WM_MOUSEMOVE:
            if (anchor_) select(*anchor_, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
            return 0;
        case WM_LBUTTONUP:
            if (anchor_ && state_ == State::Selecting) {
                // The release may be at another point than the last move, so it sets the final
                // corner.
                select(*anchor_, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
                state_ = State::Taken;
            }
            if (GetCapture() == window) ReleaseCapture();
            return 0;
        case WM_RBUTTONUP:  // on the release, so that it reaches no window under the overlay
            if (state_ == State::Selecting) state_ = State::Cancelled;
            return 0;
        case WM_KEYDOWN:
            if (wparam == VK_ESCAPE && state_ == State::Selecting) state_ = State::Cancelled;
            return 0;
        // The window is not destroyed here; run returns and the destructor does it.
        case WM_CLOSE:
            if (state_ == State::Selecting) state_ = State::Cancelled;
            return 0;
        case WM_TIMER:
            if (wparam == TOPMOST_TIMER) keep_on_top();
            return 0;
        case WM_WINDOWPOSCHANGING: {
            auto* position = reinterpret_cast<WINDOWPOS*>(lparam);
            // Whatever place in the stacking order is asked for, the overlay stays among the
            // topmost windows. Moves that leave the order alone pass unchanged.
            if ((position->flags & SWP_NOZORDER) == 0) position->hwndInsertAfter = HWND_TOPMOST;
            return DefWindowProcW(window, message, wparam, lparam);
        }
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            // wparam is zero when the session does not end after all; the selection then goes on.
            if (wparam && state_ == State::Selecting) state_ = State::Cancelled;
            return 0;
        // The handle dies here, whoever destroyed the window. Clearing window_ keeps the
        // destructor from using it, and cancelling lets run return.
        case WM_NCDESTROY:
            window_ = nullptr;
            if (state_ == State::Selecting) state_ = State::Cancelled;
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            return DefWindowProcW(window, message, wparam, lparam);
        default:
            return DefWindowProcW(window, message, wparam, lparam);
        }
    }

    int scaled(double size) const { return static_cast<int>(std::lround(size * scale_)); }

    // Back above the windows that went over it; hidden windows do not count.
    void keep_on_top() const {
        // Walks up the stacking order to the nearest visible window. When there is none, nothing
        // is moved, so most timer ticks need cost no repaint.
        HWND above = GetWindow(window_, GW_HWNDPREV);
        while (above != nullptr && !IsWindowVisible(above)) above = GetWindow(above, GW_HWNDPREV);
        if (above != nullptr) SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }

    // The frame and label can reach past the window's edge, hence the clipping. Nothing is erased
    // first, as painting covers every pixel.
    void invalidate(const Box& area) const {
        const Box inside = area.intersected(whole_);
        if (inside.empty()) return;
        const RECT rect = inside.rect();
        InvalidateRect(window_, &rect, FALSE);
    }

    // The anchor may end up as any corner: from (300, 200) to (100, 250) gives x 100, y 200, width
    // 200, height 50. The pointer is clamped to the full width and height, not one less, because
    // it marks an edge and the last column must be selectable.
    void select(POINT anchor, POINT pointer) {
        const Box before = painted_;
        const int x = std::clamp(static_cast<int>(pointer.x), 0, whole_.width);
        const int y = std::clamp(static_cast<int>(pointer.y), 0, whole_.height);
        selection_ = Box{std::min(static_cast<int>(anchor.x), x), std::min(static_cast<int>(anchor.y), y),
                         std::abs(x - static_cast<int>(anchor.x)), std::abs(y - static_cast<int>(anchor.y))};
        // The order matters: decorated reads selection_ through the label, and hint_box below
        // reads painted_.
        painted_ = decorated(selection_);
        // Covers the old decorations as well as the new, so that the previous frame and label are
        // wiped.
        invalidate(before.united(painted_));
        const Box hint_before = hint_box_;
        hint_box_ = hint_box();
        // The text never changes, so neither does the box's size; comparing positions is enough.
        if (hint_box_.x != hint_before.x || hint_box_.y != hint_before.y) {
            invalidate(hint_before);
            invalidate(hint_box_);
        }
    }

    void paint() {
        PAINTSTRUCT painting;
        HDC target = BeginPaint(window_, &painting);
        if (target == nullptr) return;
        const Box area = Box{painting.rcPaint.left, painting.rcPaint.top, painting.rcPaint.right - painting.rcPaint.left,
                             painting.rcPaint.bottom - painting.rcPaint.top}
                             .intersected(whole_);
        if (!area.empty()) {
            // Composed off screen, so that the selection does not flicker as it follows the pointer.
            HDC back = CreateCompatibleDC(target);
            HBITMAP bitmap = back != nullptr ? CreateCompatibleBitmap(target, area.width, area.height) : nullptr;
            if (bitmap != nullptr) {
                HGDIOBJ before = SelectObject(back, bitmap);
                // Shifts the origin so that compose can use overlay coordinates on either target:
                // for an area starting at (300, 200), the point (310, 205) lands on (10, 5) of the
                // bitmap.
                SetViewportOrgEx(back, -area.x, -area.y, nullptr);
                compose(back, area);
                BitBlt(target, area.x, area.y, area.width, area.height, back, area.x, area.y, SRCCOPY);
                // The bitmap has to leave the context before it can be deleted.
                SelectObject(back, before);
                DeleteObject(bitmap);
            } else {
                compose(target, area);
            }
            if (back != nullptr) DeleteDC(back);
        }
        EndPaint(window_, &painting);
    }

    // Paints from back to front: the dimmed screen, the undimmed selection, its frame and label,
    // then the hint.
    void compose(HDC target, const Box& area) const {
        const ScreenPixels& shown = dimmed_ ? *dimmed_ : frozen_;
        BitBlt(target, area.x, area.y, area.width, area.height, shown.dc(), area.x, area.y, SRCCOPY);
        // painted_ is empty until the first press. After it, even a selection of 0 by 0 has a
        // frame, so a press shows at once.
        if (!painted_.empty()) {
            const Box inside = selection_.intersected(area);
            if (!inside.empty()) {
                BitBlt(target, inside.x, inside.y, inside.width, inside.height, frozen_.dc(), inside.x, inside.y, SRCCOPY);
            }
            if (accent_ != nullptr) {
                HGDIOBJ pen = SelectObject(target, accent_);
                HGDIOBJ brush = SelectObject(target, GetStockObject(NULL_BRUSH));
                // Rectangle leaves out its right and bottom edges. For x 100 and width 200 it gets
                // 99 and 301 and draws columns 99 and 300, just outside the selected 100 to 299.
                Rectangle(target, selection_.x - 1, selection_.y - 1, selection_.x + selection_.width + 1,
                          selection_.y + selection_.height + 1);
                SelectObject(target, brush);
                SelectObject(target, pen);
            }
            draw_text_box(target, label_box(), label(), scaled(LABEL_PADDING));
        }
        if (!hint_box_.intersected(area).empty()) draw_text_box(target, hint_box_, hint_, scaled(HINT_PADDING));
    }

    // A box around `text` with room for `padding` on every side: width and height only.
    Box text_box(const std::wstring& text, int padding) const {
        if (measure_ == nullptr || font_ == nullptr || text.empty() || text.size() > INT_MAX) return {};
        RECT extent{0, 0, 0, 0};
        // DT_CALCRECT only measures. DT_NOPREFIX shows an ampersand as it is; the drawing call
        // uses it too, so that both agree on the width.
        DrawTextW(measure_, text.c_str(), static_cast<int>(text.size()), &extent,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        if (extent.right <= 0 || extent.bottom <= 0) return {};
        return {0, 0, extent.right + 2 * padding, extent.bottom + 2 * padding};
    }

    // The padding must be the one the box was measured with, or the text sits off its place.
    void draw_text_box(HDC target, const Box& box, const std::wstring& text, int padding) const {
        if (font_ == nullptr || box.empty() || text.empty()) return;
        const RECT whole = box.rect();
        if (label_fill_ != nullptr) FillRect(target, &whole, label_fill_);
        HGDIOBJ before = SelectObject(target, font_);
        SetBkMode(target, TRANSPARENT);
        SetTextColor(target, LABEL_TEXT);
        RECT inner{box.x + padding, box.y + padding, box.x + box.width - padding, box.y + box.height - padding};
        DrawTextW(target, text.c_str(), static_cast<int>(text.size()), &inner, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        SelectObject(target, before);
    }

    std::wstring label() const {
        return std::to_wstring(selection_.width) + L" \u00D7 " + std::to_wstring(selection_.height);
    }

    // Tries below the selection, then above, then inside its top. In a window 1080 high, with a
    // label of 23 and a gap of 4, a selection ending at 1060 would need 1087, so the label goes
    // above; if the selection starts at 10, that gives -17, and it moves inside, to 14.
    Box label_box() const {
        Box box = text_box(label(), scaled(LABEL_PADDING));
        if (box.empty()) return {};
        const int gap = scaled(LABEL_GAP);
        box.y = selection_.y + selection_.height + gap;
        if (box.y + box.height > whole_.height) box.y = selection_.y - gap - box.height;
        if (box.y < 0) box.y = selection_.y + gap;
        // The inner max keeps the upper bound from falling below 0 when the label is wider than
        // the window, which std::clamp does not allow.
        box.x = std::clamp(selection_.x, 0, std::max(0, whole_.width - box.width));
        return box;
    }

    // The hint, centred near the top of the monitor that held the pointer, or near its bottom
    // while the selection reaches up to it.
    Box hint_box() const {
        Box box = text_box(hint_, scaled(HINT_PADDING));
        if (box.empty()) return {};
        box.x = monitor_.x + std::max(0, (monitor_.width - box.width) / 2);
        box.y = monitor_.y + scaled(HINT_MARGIN);
        // The place at the top is tested afresh each time, so the hint returns there once the
        // selection leaves it. The bottom is not tested: a selection that reaches both has the
        // hint drawn over it.
        if (!painted_.empty() && !box.intersected(painted_).empty()) {
            box.y = monitor_.y + monitor_.height - scaled(HINT_MARGIN) - box.height;
        }
        return box;
    }

    // Everything drawn for the selection: the frame just outside it and the size label.
    Box decorated(const Box& selection) const {
        // The label comes from selection_, not from the argument, so selection_ must already hold
        // the same box.
        return Box{selection.x - 1, selection.y - 1, selection.width + 2, selection.height + 2}.united(label_box());
    }

    const ScreenPixels& frozen_;
    std::unique_ptr<ScreenPixels> dimmed_;
    ScreenRegion screen_;
    Box whole_;
    std::wstring hint_;
    double scale_ = 1;
    HFONT font_ = nullptr;
    HDC measure_ = nullptr;  // holds the font, for the sizes of texts
    HGDIOBJ measure_font_before_ = nullptr;
    HPEN accent_ = nullptr;
    HBRUSH label_fill_ = nullptr;
    HWND window_ = nullptr;
    HWND previous_front_ = nullptr;
    State state_ = State::Selecting;
    // Where the left button went down; empty until then, so moves before the first press select
    // nothing.
    std::optional<POINT> anchor_;
    Box monitor_;  // overlay coordinates
    Box selection_;
    // What the current selection's decorations cover, kept so that the next change can repaint it.
    Box painted_;
    Box hint_box_;
};

}  // namespace

void* end_request_event() {
    // Made on the first call, by whichever thread comes first, and kept for the life of the
    // process. As a manual-reset event it stays set, so every waiting loop sees it.
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

void request_end() {
    // The flag goes first, so that a loop woken by the event already finds it set.
    end_wanted = true;
    if (HANDLE event = end_request_event()) SetEvent(event);
}

bool end_requested() { return end_wanted.load(); }

// Gives an error when the window cannot be made, nullopt when the selection was cancelled, and
// otherwise the region.
CaptureResult select_on_overlay(const ScreenPixels& frozen, const std::string& hint) {
    Overlay overlay(frozen, hint);
    if (auto shown = overlay.show(); is_failure(shown)) return std::get<PlatformError>(std::move(shown));
    const std::optional<Box> selection = overlay.run();
    if (!selection) return std::nullopt;
    // Back to screen coordinates: with the picture starting at x = -1920, a selection at 100
    // becomes -1820.
    const ScreenRegion region{frozen.area().x + selection->x, frozen.area().y + selection->y,
                              static_cast<std::uint32_t>(selection->width), static_cast<std::uint32_t>(selection->height)};
    // A region that cannot be used, such as a selection too small, is still returned, but without
    // pixels, which tells it apart from a cancel.
    if (!region_is_usable(region)) return CapturedRegion{region, {}};
    // The pixels are addressed in the picture's own coordinates, so the unshifted selection is
    // used here.
    return CapturedRegion{region, frozen.rgba({selection->x, selection->y, region.width, region.height})};
}

}  // namespace glimtra
