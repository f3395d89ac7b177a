#include "platform/region_overlay.hpp"

#include <poll.h>

#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrender.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/end_request.hpp"
#include "platform/x11_error_trap.hpp"

namespace glimtra {
namespace {

// What is kept of each colour channel outside the selection, out of 256.
constexpr unsigned DIM_KEEP = 160;
// The interface's accent colour (teal), and the label's box and text.
constexpr std::array<unsigned short, 3> ACCENT{115, 219, 202};
constexpr std::array<unsigned short, 3> LABEL_FILL{14, 24, 38};
constexpr std::array<unsigned short, 3> LABEL_TEXT{240, 245, 252};
// Another program may hold the pointer or keyboard for a moment (a click in progress).
constexpr auto GRAB_PATIENCE = std::chrono::milliseconds(500);
constexpr int LABEL_PADDING = 3;
constexpr int END_CHECK_INTERVAL_MS = 200;
constexpr int LABEL_GAP = 4;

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

class Overlay {
public:
    Overlay(Display* display, const ScreenRegion& screen, const HiddenWindow& hidden)
        : display_(display), screen_(screen), whole_{0, 0, static_cast<int>(screen.width), static_cast<int>(screen.height)} {
        const int number = DefaultScreen(display);
        const Window root = RootWindow(display, number);
        const auto depth = static_cast<unsigned>(DefaultDepth(display, number));
        original_ = XCreatePixmap(display, root, screen.width, screen.height, depth);
        dimmed_ = XCreatePixmap(display, root, screen.width, screen.height, depth);
        back_ = XCreatePixmap(display, root, screen.width, screen.height, depth);
        XGCValues values{};
        values.subwindow_mode = IncludeInferiors;
        gc_ = XCreateGC(display, original_, GCSubwindowMode, &values);
        // The whole screen while the windows under ours repaint, then the place ours left.
        freeze(whole_);
        XFlush(display);
        hidden.wait_until_repainted();
        const ScreenRegion& gone = hidden.covered();
        freeze(Box{gone.x - screen.x, gone.y - screen.y, static_cast<int>(gone.width), static_cast<int>(gone.height)}
                   .intersected(whole_));

        accent_ = pixel_of(display, ACCENT);
        label_fill_ = pixel_of(display, LABEL_FILL);
        label_text_ = pixel_of(display, LABEL_TEXT);
        font_ = XLoadQueryFont(display, "fixed");
        if (font_ != nullptr) XSetFont(display, gc_, font_->fid);
        cursor_ = XCreateFontCursor(display, XC_crosshair);

        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixmap = dimmed_;  // the server paints it as the window maps
        attributes.cursor = cursor_;
        attributes.event_mask = ExposureMask;  // pointer and keys come through the grabs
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
        if (font_ != nullptr) XFreeFont(display_, font_);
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

    // False once the program is asked to end.
    bool wait_for_event() {
        while (XPending(display_) == 0) {
            if (end_requested()) return false;
            pollfd waiting[2] = {{ConnectionNumber(display_), POLLIN, 0}, {end_request_descriptor(), POLLIN, 0}};
            // Without the descriptor (it could not be made) the request is looked at now and then.
            poll(waiting, 2, waiting[1].fd >= 0 ? -1 : END_CHECK_INTERVAL_MS);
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

    void select(std::pair<int, int> anchor, std::pair<int, int> pointer) {
        const Box before = painted_;
        const int x = std::clamp(pointer.first, 0, whole_.width), y = std::clamp(pointer.second, 0, whole_.height);
        selection_ = Box{std::min(anchor.first, x), std::min(anchor.second, y), std::abs(x - anchor.first),
                         std::abs(y - anchor.second)};
        painted_ = decorated(selection_);
        repaint(before.united(painted_));
    }

    std::string label() const {
        return std::to_string(selection_.width) + " \xD7 " + std::to_string(selection_.height);  // Latin-1 ×
    }

    Box label_box() const {
        if (font_ == nullptr) return {};
        const std::string text = label();
        const int width = XTextWidth(font_, text.data(), static_cast<int>(text.size())) + 2 * LABEL_PADDING;
        const int height = font_->ascent + font_->descent + 2 * LABEL_PADDING;
        int y = selection_.y + selection_.height + LABEL_GAP;
        if (y + height > whole_.height) y = selection_.y - LABEL_GAP - height;
        if (y < 0) y = selection_.y + LABEL_GAP;
        const int x = std::clamp(selection_.x, 0, std::max(0, whole_.width - width));
        return {x, y, width, height};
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
            if (font_ != nullptr) {
                const Box box = label_box();
                const std::string text = label();
                XSetForeground(display_, gc_, label_fill_);
                XFillRectangle(display_, back_, gc_, box.x, box.y, static_cast<unsigned>(box.width),
                               static_cast<unsigned>(box.height));
                XSetForeground(display_, gc_, label_text_);
                XDrawString(display_, back_, gc_, box.x + LABEL_PADDING, box.y + LABEL_PADDING + font_->ascent,
                            text.data(), static_cast<int>(text.size()));
            }
        }
        XCopyArea(display_, back_, window_, gc_, area.x, area.y, static_cast<unsigned>(area.width),
                  static_cast<unsigned>(area.height), area.x, area.y);
        XFlush(display_);
    }

    Display* display_;
    ScreenRegion screen_;
    Box whole_;
    Pixmap original_ = 0, dimmed_ = 0, back_ = 0;
    GC gc_ = nullptr;
    XFontStruct* font_ = nullptr;
    Cursor cursor_ = 0;
    Window window_ = 0;
    unsigned long accent_ = 0, label_fill_ = 0, label_text_ = 0;
    Box selection_;
    Box painted_;
};

}  // namespace

CaptureResult select_on_overlay(Display* display, const ScreenRegion& screen, const HiddenWindow& hidden) {
    Overlay overlay(display, screen, hidden);
    if (auto input = overlay.take_input(); is_failure(input)) return std::get<PlatformError>(std::move(input));
    overlay.show();
    const std::optional<ScreenRegion> region = overlay.run();
    if (!region) return std::nullopt;
    if (!region_is_usable(*region)) return CapturedRegion{*region, {}};
    return CapturedRegion{*region, overlay.pixels_of(overlay.selection())};
}

}  // namespace glimtra
