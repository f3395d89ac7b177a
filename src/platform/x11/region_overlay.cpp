#include "platform/x11/region_overlay.hpp"

#include <poll.h>

#include <X11/Xft/Xft.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/Xrender.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "main/screen/picture_part.hpp"
#include "platform/x11/end_request.hpp"
#include "platform/x11/error_trap.hpp"
#include "platform/x11/xft_dpi.hpp"

namespace glimtra {
namespace {

// What is kept of each colour channel outside the selection, out of 256.
constexpr unsigned DIM_KEEP = 160;
// The interface's accent colour (teal), and the boxes of the size label and the hint, and their text.
constexpr std::array<unsigned short, 3> ACCENT{115, 219, 202};
constexpr std::array<unsigned short, 3> LABEL_FILL{14, 24, 38};
constexpr std::array<unsigned short, 3> LABEL_TEXT{240, 245, 252};
// Another program may hold the pointer or keyboard for a moment (a click in progress).
constexpr auto GRAB_PATIENCE = std::chrono::milliseconds(500);
constexpr int END_CHECK_INTERVAL_MS = 200;
// A window that raises itself above every other (a game, a notification) is put under the
// overlay again, at most this often, so that two such windows do not flood the server.
constexpr auto RAISE_INTERVAL = std::chrono::milliseconds(100);
// Sizes in pixels at 96 dpi; the overlay scales them with the screen.
constexpr double TEXT_SIZE = 13;
constexpr double LABEL_PADDING = 3;
constexpr double LABEL_GAP = 4;
constexpr double HINT_PADDING = 8;
constexpr double HINT_MARGIN = 24;  // from the top (or bottom) of the monitor

unsigned long pixel_of(Display* display, std::array<unsigned short, 3> rgb) {
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    XColor color{};
    color.red = static_cast<unsigned short>(rgb[0] * 257);
    color.green = static_cast<unsigned short>(rgb[1] * 257);
    color.blue = static_cast<unsigned short>(rgb[2] * 257);
    color.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(display, DefaultColormap(display, screen), &color) != 0) return color.pixel;
    return visual->c_class == TrueColor ? visual->red_mask | visual->green_mask | visual->blue_mask
                                        : WhitePixel(display, screen);
}

struct Box {
    int x = 0, y = 0, width = 0, height = 0;

    Box united(const Box& other) const {
        if (width <= 0 || height <= 0) return other;
        if (other.width <= 0 || other.height <= 0) return *this;
        const int left = std::min(x, other.x), top = std::min(y, other.y);
        const int right = std::max(x + width, other.x + other.width);
        const int bottom = std::max(y + height, other.y + other.height);
        return {left, top, right - left, bottom - top};
    }
    Box intersected(const Box& other) const {
        const int left = std::max(x, other.x), top = std::max(y, other.y);
        const int right = std::min(x + width, other.x + other.width);
        const int bottom = std::min(y + height, other.y + other.height);
        return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
    }
};

// Darkens `pixmap` in the server (translucent black over it), so no pixel crosses the socket.
// Without the RENDER extension the overlay shows the screen undimmed; the frame still marks the
// selection.
void dim(Display* display, Pixmap pixmap, const Box& area) {
    int event_base = 0, error_base = 0;
    if (!XRenderQueryExtension(display, &event_base, &error_base)) return;
    XRenderPictFormat* format = XRenderFindVisualFormat(display, DefaultVisual(display, DefaultScreen(display)));
    if (format == nullptr) return;
    const Picture picture = XRenderCreatePicture(display, pixmap, format, 0, nullptr);
    const XRenderColor shade{0, 0, 0, static_cast<unsigned short>((256 - DIM_KEEP) * 256)};
    XRenderFillRectangle(display, PictOpOver, picture, &shade, area.x, area.y, static_cast<unsigned>(area.width),
                         static_cast<unsigned>(area.height));
    XRenderFreePicture(display, picture);
}

// The monitor that holds the pointer, in root coordinates; the whole screen where RandR tells none.
Box pointer_monitor(Display* display, const Box& screen) {
    const Window root = DefaultRootWindow(display);
    Window root_back = 0, child = 0;
    int x = 0, y = 0, window_x = 0, window_y = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(display, root, &root_back, &child, &x, &y, &window_x, &window_y, &buttons)) return screen;
    int event_base = 0, error_base = 0, count = 0;
    if (!XRRQueryExtension(display, &event_base, &error_base)) return screen;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    Box found = screen;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& m = monitors[i];
        if (x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height) found = {m.x, m.y, m.width, m.height};
    }
    if (monitors != nullptr) XRRFreeMonitors(monitors);
    return found;
}

class Overlay {
public:
    // The screen frozen from the X server with `hidden` cut out, or `picture` of it taken elsewhere.
    Overlay(Display* display, const ScreenRegion& screen, const HiddenWindow* hidden, const ScreenImage* picture,
            std::string hint)
        : display_(display), screen_(screen), whole_{0, 0, static_cast<int>(screen.width), static_cast<int>(screen.height)},
          scale_(std::clamp(static_cast<double>(screen_scale(display)), 1.0, 4.0)), hint_(std::move(hint)) {
        const int number = DefaultScreen(display);
        const Window root = RootWindow(display, number);
        const auto depth = static_cast<unsigned>(DefaultDepth(display, number));
        original_ = XCreatePixmap(display, root, screen.width, screen.height, depth);
        dimmed_ = XCreatePixmap(display, root, screen.width, screen.height, depth);
        back_ = XCreatePixmap(display, root, screen.width, screen.height, depth);
        XGCValues values{};
        values.subwindow_mode = IncludeInferiors;
        gc_ = XCreateGC(display, original_, GCSubwindowMode, &values);
        if (picture != nullptr) {
            show_picture(*picture);
        } else {
            // The whole screen while the windows under ours repaint, then the place ours left.
            freeze(whole_);
            XFlush(display);
            hidden->wait_until_repainted();
            const ScreenRegion& gone = hidden->covered();
            freeze(Box{gone.x - screen.x, gone.y - screen.y, static_cast<int>(gone.width), static_cast<int>(gone.height)}
                       .intersected(whole_));
        }

        accent_ = pixel_of(display, ACCENT);
        label_fill_ = pixel_of(display, LABEL_FILL);
        open_font(number);
        const Box monitor = pointer_monitor(display, Box{screen.x, screen.y, whole_.width, whole_.height});
        monitor_ = Box{monitor.x - screen.x, monitor.y - screen.y, monitor.width, monitor.height}.intersected(whole_);
        hint_box_ = hint_box();
        cursor_ = XCreateFontCursor(display, XC_crosshair);

        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixmap = dimmed_;  // the server paints it as the window maps
        attributes.cursor = cursor_;
        attributes.event_mask = ExposureMask | VisibilityChangeMask;  // pointer and keys come through the grabs
        window_ = XCreateWindow(display, root, screen.x, screen.y, screen.width, screen.height, 0, CopyFromParent,
                                InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixmap | CWCursor | CWEventMask, &attributes);
        XStoreName(display, window_, "Glimtra capture");
    }

    ~Overlay() {
        // Gone while the pointer is still ours, so that its way back reaches nobody else.
        XDestroyWindow(display_, window_);
        XUngrabPointer(display_, CurrentTime);
        XUngrabKeyboard(display_, CurrentTime);
        XFreeCursor(display_, cursor_);
        if (draw_ != nullptr) XftDrawDestroy(draw_);
        if (font_ != nullptr) {
            const int number = DefaultScreen(display_);
            XftColorFree(display_, DefaultVisual(display_, number), DefaultColormap(display_, number), &text_color_);
            XftFontClose(display_, font_);
        }
        XFreeGC(display_, gc_);
        for (const Pixmap pixmap : {original_, dimmed_, back_}) XFreePixmap(display_, pixmap);
        XSync(display_, False);
    }

    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    // The pointer and the keyboard come to us alone while selecting; fails when another program
    // keeps either. Both are taken before the overlay shows, the pointer on the window it is over:
    // a grab there moves it nowhere, so no program sees it leave or come back (crossings during a
    // grab reach only us). Mapped under the pointer without it, the overlay would tell the
    // focused program that the pointer left, and a window manager that unfocuses on leaving
    // (openbox with followMouse and unfocusOnLeave) would take its focus away for good.
    PlatformResult<> take_input() {
        const Window root = DefaultRootWindow(display_);
        const auto deadline = std::chrono::steady_clock::now() + GRAB_PATIENCE;
        for (;;) {
            const int pointer = XGrabPointer(display_, window_under_pointer(), False,
                                             ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                                             GrabModeAsync, None, cursor_, CurrentTime);
            const int keyboard = pointer == GrabSuccess
                                     ? XGrabKeyboard(display_, root, False, GrabModeAsync, GrabModeAsync, CurrentTime)
                                     : GrabNotViewable;
            if (pointer == GrabSuccess && keyboard == GrabSuccess) return Done{};
            if (pointer == GrabSuccess) XUngrabPointer(display_, CurrentTime);
            if (std::chrono::steady_clock::now() >= deadline) {
                return PlatformError{.detail = pointer != GrabSuccess ? "the pointer is held by another program"
                                                                      : "the keyboard is held by another program"};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void show() {
        XMapRaised(display_, window_);
        XSync(display_, False);
    }

    // Until the selection is taken or cancelled, or the program is asked to end (which cancels).
    std::optional<ScreenRegion> run() {
        std::optional<std::pair<int, int>> anchor;
        for (;;) {
            if (!wait_for_event()) return std::nullopt;
            XEvent event;
            XNextEvent(display_, &event);
            switch (event.type) {
            case Expose:
                repaint(Box{event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height});
                break;
            case VisibilityNotify:
                covered_ = event.xvisibility.state != VisibilityUnobscured;
                break;
            case ButtonPress:
                if (event.xbutton.button == Button3) return std::nullopt;
                if (event.xbutton.button == Button1) {
                    anchor = on_overlay(event.xbutton.x_root, event.xbutton.y_root);
                    select(*anchor, *anchor);
                }
                break;
            case MotionNotify:
                while (XCheckTypedEvent(display_, MotionNotify, &event)) {
                }
                if (anchor) select(*anchor, on_overlay(event.xmotion.x_root, event.xmotion.y_root));
                break;
            case ButtonRelease:
                if (event.xbutton.button == Button1 && anchor) {
                    select(*anchor, on_overlay(event.xbutton.x_root, event.xbutton.y_root));
                    return ScreenRegion{screen_.x + selection_.x, screen_.y + selection_.y,
                                        static_cast<std::uint32_t>(selection_.width),
                                        static_cast<std::uint32_t>(selection_.height)};
                }
                break;
            case KeyPress:
                if (XLookupKeysym(&event.xkey, 0) == XK_Escape) return std::nullopt;
                break;
            default:
                break;
            }
        }
    }

    // False once the program is asked to end. Raises the overlay again while something covers it.
    bool wait_for_event() {
        while (XPending(display_) == 0) {
            if (end_requested()) return false;
            int timeout_ms = -1;
            if (covered_) {
                const auto now = std::chrono::steady_clock::now();
                if (now - last_raise_ >= RAISE_INTERVAL) {
                    last_raise_ = now;
                    XRaiseWindow(display_, window_);
                    XFlush(display_);
                    continue;
                }
                timeout_ms = static_cast<int>(
                    std::chrono::ceil<std::chrono::milliseconds>(last_raise_ + RAISE_INTERVAL - now).count());
            }
            pollfd waiting[2] = {{ConnectionNumber(display_), POLLIN, 0}, {end_request_descriptor(), POLLIN, 0}};
            // Without the descriptor (it could not be made) the request is looked at now and then.
            if (waiting[1].fd < 0 && (timeout_ms < 0 || timeout_ms > END_CHECK_INTERVAL_MS)) {
                timeout_ms = END_CHECK_INTERVAL_MS;
            }
            poll(waiting, 2, timeout_ms);
        }
        return !end_requested();
    }

    // The undimmed pixels of `part` (overlay coordinates), read back from the frozen screen.
    ScreenImage pixels_of(const Box& part) {
        const ScreenRegion area{part.x, part.y, static_cast<std::uint32_t>(part.width), static_cast<std::uint32_t>(part.height)};
        auto pixels = ScreenPixels::read(display_, original_, area);
        if (!pixels) return {};
        return pixels->rgba({0, 0, area.width, area.height});
    }

    const Box& selection() const { return selection_; }

private:
    // The innermost window that holds the pointer (the root window over the bare desktop).
    Window window_under_pointer() const {
        X11ErrorTrap trap(display_);
        Window window = DefaultRootWindow(display_);
        for (int depth = 0; depth < 64; ++depth) {
            Window root = 0, child = 0;
            int root_x = 0, root_y = 0, x = 0, y = 0;
            unsigned int buttons = 0;
            if (!XQueryPointer(display_, window, &root, &child, &root_x, &root_y, &x, &y, &buttons) || child == 0) break;
            window = child;
        }
        return X11ErrorTrap::caught() ? DefaultRootWindow(display_) : window;
    }

    std::pair<int, int> on_overlay(int root_x, int root_y) const { return {root_x - screen_.x, root_y - screen_.y}; }

    // `area` of the screen as shown, windows included, copied and dimmed within the server.
    void freeze(const Box& area) {
        if (area.width <= 0 || area.height <= 0) return;
        const auto width = static_cast<unsigned>(area.width), height = static_cast<unsigned>(area.height);
        XCopyArea(display_, DefaultRootWindow(display_), original_, gc_, screen_.x + area.x, screen_.y + area.y, width,
                  height, area.x, area.y);
        XCopyArea(display_, original_, dimmed_, gc_, area.x, area.y, width, height, area.x, area.y);
        dim(display_, dimmed_, area);
    }

    // The picture as the frozen screen, its top left at the screen's; what it does not cover is black.
    void show_picture(const ScreenImage& picture) {
        const int number = DefaultScreen(display_);
        Visual* visual = DefaultVisual(display_, number);
        const auto width = static_cast<unsigned>(whole_.width), height = static_cast<unsigned>(whole_.height);
        XImage* image = XCreateImage(display_, visual, static_cast<unsigned>(DefaultDepth(display_, number)), ZPixmap, 0,
                                     nullptr, width, height, 32, 0);
        if (image == nullptr) return;
        image->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(image->bytes_per_line) * height, 1));
        const auto channel = [](unsigned long mask, std::uint8_t value) {
            if (mask == 0) return 0ul;
            const int shift = __builtin_ctzl(mask);
            const unsigned long top = mask >> shift;
            return ((static_cast<unsigned long>(value) * top / 255) << shift) & mask;
        };
        const bool whole = holds_pixels(picture.pixels.size(), picture.width, picture.height);
        for (unsigned y = 0; whole && y < std::min(height, picture.height); ++y) {
            for (unsigned x = 0; x < std::min(width, picture.width); ++x) {
                const std::uint8_t* rgba = &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4];
                XPutPixel(image, static_cast<int>(x), static_cast<int>(y),
                          channel(visual->red_mask, rgba[0]) | channel(visual->green_mask, rgba[1]) |
                              channel(visual->blue_mask, rgba[2]));
            }
        }
        XPutImage(display_, original_, gc_, image, 0, 0, 0, 0, width, height);
        XDestroyImage(image);
        XCopyArea(display_, original_, dimmed_, gc_, 0, 0, width, height, 0, 0);
        dim(display_, dimmed_, whole_);
    }

    void select(std::pair<int, int> anchor, std::pair<int, int> pointer) {
        const Box before = painted_;
        const int x = std::clamp(pointer.first, 0, whole_.width), y = std::clamp(pointer.second, 0, whole_.height);
        selection_ = Box{std::min(anchor.first, x), std::min(anchor.second, y), std::abs(x - anchor.first),
                         std::abs(y - anchor.second)};
        painted_ = decorated(selection_);
        repaint(before.united(painted_));
        const Box hint_before = hint_box_;
        hint_box_ = hint_box();
        if (hint_box_.x != hint_before.x || hint_box_.y != hint_before.y) {
            repaint(hint_before);
            repaint(hint_box_);
        }
    }

    int scaled(double size) const { return static_cast<int>(std::lround(size * scale_)); }

    // The text font at the screen's scale; without one, the overlay shows no texts.
    void open_font(int screen_number) {
        font_ = XftFontOpen(display_, screen_number, XFT_FAMILY, XftTypeString, "sans-serif", XFT_PIXEL_SIZE,
                            XftTypeDouble, TEXT_SIZE * scale_, nullptr);
        if (font_ == nullptr) return;
        const XRenderColor text{static_cast<unsigned short>(LABEL_TEXT[0] * 257),
                                static_cast<unsigned short>(LABEL_TEXT[1] * 257),
                                static_cast<unsigned short>(LABEL_TEXT[2] * 257), 0xffff};
        Visual* visual = DefaultVisual(display_, screen_number);
        const Colormap colormap = DefaultColormap(display_, screen_number);
        if (!XftColorAllocValue(display_, visual, colormap, &text, &text_color_)) {
            XftFontClose(display_, font_);
            font_ = nullptr;
            return;
        }
        draw_ = XftDrawCreate(display_, back_, visual, colormap);
    }

    // A box around `text` (UTF-8) with its top left corner at `x`, `y`: width and height only.
    Box text_box(const std::string& text, int padding) const {
        if (font_ == nullptr || text.empty()) return {};
        XGlyphInfo extents{};
        XftTextExtentsUtf8(display_, font_, reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()),
                           &extents);
        return {0, 0, extents.xOff + 2 * padding, font_->ascent + font_->descent + 2 * padding};
    }

    void draw_text_box(const Box& box, const std::string& text, int padding) {
        if (font_ == nullptr || draw_ == nullptr || box.width <= 0) return;
        XSetForeground(display_, gc_, label_fill_);
        XFillRectangle(display_, back_, gc_, box.x, box.y, static_cast<unsigned>(box.width),
                       static_cast<unsigned>(box.height));
        XftDrawStringUtf8(draw_, &text_color_, font_, box.x + padding, box.y + padding + font_->ascent,
                          reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()));
    }

    std::string label() const {
        return std::to_string(selection_.width) + " \u00D7 " + std::to_string(selection_.height);
    }

    Box label_box() const {
        Box box = text_box(label(), scaled(LABEL_PADDING));
        if (box.width <= 0) return {};
        const int gap = scaled(LABEL_GAP);
        box.y = selection_.y + selection_.height + gap;
        if (box.y + box.height > whole_.height) box.y = selection_.y - gap - box.height;
        if (box.y < 0) box.y = selection_.y + gap;
        box.x = std::clamp(selection_.x, 0, std::max(0, whole_.width - box.width));
        return box;
    }

    // The hint, centred near the top of the monitor that held the pointer, or near its bottom
    // while the selection reaches up to it.
    Box hint_box() const {
        Box box = text_box(hint_, scaled(HINT_PADDING));
        if (box.width <= 0) return {};
        box.x = monitor_.x + std::max(0, (monitor_.width - box.width) / 2);
        box.y = monitor_.y + scaled(HINT_MARGIN);
        if (painted_.width > 0 && box.intersected(painted_).width > 0) {
            box.y = monitor_.y + monitor_.height - scaled(HINT_MARGIN) - box.height;
        }
        return box;
    }

    // Everything drawn for the selection: the frame just outside it and the size label.
    Box decorated(const Box& selection) const {
        return Box{selection.x - 1, selection.y - 1, selection.width + 2, selection.height + 2}.united(label_box());
    }

    void repaint(Box area) {
        area = area.intersected(whole_);
        if (area.width <= 0 || area.height <= 0) return;
        XCopyArea(display_, dimmed_, back_, gc_, area.x, area.y, area.width, area.height, area.x, area.y);
        if (painted_.width > 0) {
            const Box inside = selection_.intersected(area);
            if (inside.width > 0 && inside.height > 0) {
                XCopyArea(display_, original_, back_, gc_, inside.x, inside.y, inside.width, inside.height,
                          inside.x, inside.y);
            }
            XSetForeground(display_, gc_, accent_);
            XDrawRectangle(display_, back_, gc_, selection_.x - 1, selection_.y - 1,
                           static_cast<unsigned>(selection_.width + 1), static_cast<unsigned>(selection_.height + 1));
            draw_text_box(label_box(), label(), scaled(LABEL_PADDING));
        }
        if (hint_box_.intersected(area).width > 0) draw_text_box(hint_box_, hint_, scaled(HINT_PADDING));
        XCopyArea(display_, back_, window_, gc_, area.x, area.y, static_cast<unsigned>(area.width),
                  static_cast<unsigned>(area.height), area.x, area.y);
        XFlush(display_);
    }

    Display* display_;
    ScreenRegion screen_;
    Box whole_;
    Pixmap original_ = 0, dimmed_ = 0, back_ = 0;
    GC gc_ = nullptr;
    double scale_ = 1;
    std::string hint_;
    XftFont* font_ = nullptr;
    XftDraw* draw_ = nullptr;
    XftColor text_color_{};
    Cursor cursor_ = 0;
    Window window_ = 0;
    unsigned long accent_ = 0, label_fill_ = 0;
    Box monitor_;  // overlay coordinates
    Box selection_;
    Box painted_;
    Box hint_box_;
    bool covered_ = false;  // another window lies over part of the overlay, as the server last said
    std::chrono::steady_clock::time_point last_raise_{};
};

}  // namespace

namespace {

// The selection is read from `picture` where there is one, at its own resolution.
CaptureResult run_overlay(Overlay& overlay, const PortalPicture* picture) {
    if (auto input = overlay.take_input(); is_failure(input)) return std::get<PlatformError>(std::move(input));
    overlay.show();
    const std::optional<ScreenRegion> region = overlay.run();
    if (!region) return std::nullopt;
    if (!region_is_usable(*region)) return CapturedRegion{*region, {}};
    return CapturedRegion{*region, picture != nullptr ? picture->part(*region) : overlay.pixels_of(overlay.selection())};
}

}  // namespace

CaptureResult select_on_overlay(Display* display, const ScreenRegion& screen, const HiddenWindow& hidden,
                                std::string hint) {
    Overlay overlay(display, screen, &hidden, nullptr, std::move(hint));
    return run_overlay(overlay, nullptr);
}

CaptureResult select_on_picture(Display* display, const PortalPicture& picture, std::string hint) {
    // Shown at the screen's size: the pointer moves over the screen's pixels, not the picture's.
    const ScreenImage shown = shrink_picture(picture.image, picture.screen.width, picture.screen.height);
    Overlay overlay(display, picture.screen, nullptr, &shown, std::move(hint));
    return run_overlay(overlay, &picture);
}

}  // namespace glimtra
