/*
 * Copies rectangles of a drawable into memory, turns them into RGBA on demand, and cuts our own
 * window out of the screen meanwhile. A read tries shared memory first and falls back to the
 * socket; the pixels stay in the server's format until rgba() converts them. X errors arrive
 * asynchronously, so a round trip to the server comes before a trap is asked what it caught. For a
 * clean read of the root window, build a HiddenWindow, call wait_until_repainted(), read, and only
 * then let it go.
 */
#include "platform/x11/screen_grab.hpp"

#include <X11/extensions/shape.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/x11/error_trap.hpp"

namespace glimtra {
namespace {

// Windows that were under ours repaint themselves once it is cut out; a game does so every frame.
constexpr auto REPAINT_SETTLE = std::chrono::milliseconds(40);

struct Channel {
    unsigned shift = 0;
    unsigned bits = 0;
};

// Relies on the mask's bits being contiguous: 0xf800 gives shift 11 and 5 bits. A zero mask is
// caught first, as its count of trailing zeros would be the full width of the type, too far to
// shift by.
Channel channel_of(unsigned long mask) {
    if (mask == 0) return {};
    return {static_cast<unsigned>(std::countr_zero(mask)), static_cast<unsigned>(std::popcount(mask))};
}

// Brings a channel of any width to 8 bits. Wider ones keep their top bits (10-bit 1023 becomes
// 1023 >> 2 = 255); narrower ones are scaled so that the maximum still reaches 255 (5-bit 16
// becomes 16 * 255 / 31 = 131).
std::uint8_t expand(unsigned long pixel, Channel channel) {
    if (channel.bits == 0) return 0;
    const unsigned long value = (pixel >> channel.shift) & ((1ul << channel.bits) - 1);
    if (channel.bits >= 8) return static_cast<std::uint8_t>(value >> (channel.bits - 8));
    return static_cast<std::uint8_t>(value * 255 / ((1ul << channel.bits) - 1));
}

// The window manager's frame around `window` (its ancestor just below the root), or the window.
Window top_level_of(Display* display, Window window) {
    for (;;) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        // A failed query ends the climb at the last window reached, so the result may lie below
        // the frame.
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return window;
        if (children != nullptr) XFree(children);
        if (parent == root || parent == 0) return window;
        window = parent;
    }
}

}  // namespace

ScreenPixels::~ScreenPixels() {
    if (image_ == nullptr) return;
    if (shared_) {
        // The server lets go first, and XSync makes sure it has done so before our side unmaps the
        // memory. `data` is cleared because it points into that unmapped segment.
        XShmDetach(display_, &segment_);
        XSync(display_, False);
        shmdt(segment_.shmaddr);
        image_->data = nullptr;
    }
    XDestroyImage(image_);
}

// On failure this releases what it took and leaves `image_` null, so that read() can fall back and
// the destructor has nothing to free. `image_` and `shared_` are set together, only once the
// pixels have arrived.
bool ScreenPixels::read_shared(Drawable drawable, const ScreenRegion& area) {
    if (!XShmQueryExtension(display_)) return false;
    const int screen = DefaultScreen(display_);
    XImage* image = XShmCreateImage(display_, DefaultVisual(display_, screen),
                                    static_cast<unsigned>(DefaultDepth(display_, screen)), ZPixmap, nullptr, &segment_,
                                    area.width, area.height);
    if (image == nullptr) return false;
    // The size comes from `bytes_per_line`, since rows may be padded beyond the width of their
    // pixels.
    segment_.shmid = shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
    void* memory = segment_.shmid >= 0 ? shmat(segment_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (memory == reinterpret_cast<void*>(-1)) {
        if (segment_.shmid >= 0) shmctl(segment_.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return false;
    }
    // XShmGetImage tells the server the offset of `data` from `shmaddr`, so both must point at the
    // start of the segment.
    segment_.shmaddr = image->data = static_cast<char*>(memory);
    segment_.readOnly = False;
    X11ErrorTrap trap(display_);
    const bool attached = XShmAttach(display_, &segment_) != 0;
    // Waits until the server has handled the attach: its error must be in before the check below,
    // and the segment must not be marked for removal before the server holds it.
    XSync(display_, False);
    shmctl(segment_.shmid, IPC_RMID, nullptr);  // freed once both sides let go
    // A server on another machine cannot attach: the caller reads through the socket instead.
    if (attached && !X11ErrorTrap::caught()) {
        if (XShmGetImage(display_, drawable, image, area.x, area.y, AllPlanes) != 0 && !X11ErrorTrap::caught()) {
            image_ = image;
            shared_ = true;
            return true;
        }
        XShmDetach(display_, &segment_);
        XSync(display_, False);
    }
    shmdt(memory);
    image->data = nullptr;
    XDestroyImage(image);
    return false;
}

std::unique_ptr<ScreenPixels> ScreenPixels::read(Display* display, Drawable drawable, const ScreenRegion& area) {
    if (area.width == 0 || area.height == 0) return nullptr;
    std::unique_ptr<ScreenPixels> pixels(new ScreenPixels(display));
    if (pixels->read_shared(drawable, area)) return pixels;
    X11ErrorTrap trap(display);
    XImage* image = XGetImage(display, drawable, area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);
    XSync(display, False);
    if (image == nullptr) return nullptr;
    if (X11ErrorTrap::caught()) {
        XDestroyImage(image);
        return nullptr;
    }
    // `shared_` stays false here, so the destructor leaves the pixel memory to XDestroyImage.
    pixels->image_ = image;
    return pixels;
}

// `part` is not checked against the image: the caller must keep it inside.
ScreenImage ScreenPixels::rgba(const ScreenRegion& part) const {
    ScreenImage out{part.width, part.height, std::vector<std::uint8_t>(std::size_t{part.width} * part.height * 4)};
    // Pixmaps have no visual, so their images come without masks: the screen's visual has them.
    const Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    const bool masked = image_->red_mask != 0;
    const Channel red = channel_of(masked ? image_->red_mask : visual->red_mask);
    const Channel green = channel_of(masked ? image_->green_mask : visual->green_mask);
    const Channel blue = channel_of(masked ? image_->blue_mask : visual->blue_mask);
    // Pixels of four little-endian bytes on a little-endian machine can be copied straight out of
    // the row. Other layouts go through XGetPixel, which handles them at the price of a call per
    // pixel.
    const bool direct = image_->bits_per_pixel == 32 && image_->byte_order == LSBFirst &&
                        std::endian::native == std::endian::little;
    std::uint8_t* target = out.pixels.data();
    for (std::uint32_t y = 0; y < part.height; ++y) {
        const int row = part.y + static_cast<int>(y);
        const char* line = image_->data + std::size_t(row) * image_->bytes_per_line;
        for (std::uint32_t x = 0; x < part.width; ++x) {
            const int column = part.x + static_cast<int>(x);
            unsigned long pixel = 0;
            if (direct) {
                std::uint32_t value = 0;
                std::memcpy(&value, line + std::size_t(column) * 4, 4);
                pixel = value;
            } else {
                pixel = XGetPixel(image_, column, row);
            }
            *target++ = expand(pixel, red);
            *target++ = expand(pixel, green);
            *target++ = expand(pixel, blue);
            *target++ = 255;
        }
    }
    return out;
}

// A view into the image, row padding included; it is valid only while this object lives.
std::span<const std::uint8_t> ScreenPixels::raw() const {
    return {reinterpret_cast<const std::uint8_t*>(image_->data), std::size_t(image_->bytes_per_line) * image_->height};
}

std::optional<ScreenRegion> window_area(Display* display, Window window) {
    if (window == 0) return std::nullopt;
    X11ErrorTrap trap(display);
    const Window top = top_level_of(display, window);
    XWindowAttributes attributes{};
    const bool known = XGetWindowAttributes(display, top, &attributes) != 0;
    XSync(display, False);
    if (!known || X11ErrorTrap::caught() || attributes.map_state != IsViewable) return std::nullopt;
    // The frame's position is relative to its parent, the root, so it is already a screen
    // position. Width and height leave the border out: 800 wide with a border of 2 covers 804.
    return ScreenRegion{attributes.x, attributes.y,
                        static_cast<std::uint32_t>(attributes.width + 2 * attributes.border_width),
                        static_cast<std::uint32_t>(attributes.height + 2 * attributes.border_width)};
}

ScreenRegion root_area(Display* display) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, DefaultRootWindow(display), &attributes) == 0) return {};
    return {0, 0, static_cast<std::uint32_t>(attributes.width), static_cast<std::uint32_t>(attributes.height)};
}

// Works with edges in 64 bits, as x plus width can pass the 32-bit range. On a screen 1920 wide, x
// = -50 with width 200 gives edges 0 and 150, so width 150.
ScreenRegion clip_to_screen(Display* display, const ScreenRegion& region) {
    const ScreenRegion screen = root_area(display);
    const std::int64_t left = std::max<std::int64_t>(region.x, screen.x);
    const std::int64_t top = std::max<std::int64_t>(region.y, screen.y);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{region.x} + region.width, std::int64_t{screen.x} + screen.width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{region.y} + region.height, std::int64_t{screen.y} + screen.height);
    // Without this a region at x = 2000 on that screen would have edges 2000 and 1920, and the
    // negative width would wrap to a huge unsigned one.
    if (right <= left || bottom <= top) return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), 0, 0};
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::uint32_t>(right - left),
            static_cast<std::uint32_t>(bottom - top)};
}

// The early returns up to the overlap check leave `hidden_` empty, and the destructor then has
// nothing to restore.
HiddenWindow::HiddenWindow(Display* display, Window window, const ScreenRegion& area) : display_(display) {
    int event_base = 0, error_base = 0;
    if (window == 0 || !XShapeQueryExtension(display, &event_base, &error_base)) return;
    X11ErrorTrap trap(display);
    const Window top = top_level_of(display, window);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, top, &attributes) == 0 || attributes.map_state != IsViewable) return;
    const ScreenRegion covered{attributes.x, attributes.y,
                               static_cast<std::uint32_t>(attributes.width + 2 * attributes.border_width),
                               static_cast<std::uint32_t>(attributes.height + 2 * attributes.border_width)};
    if (!regions_overlap(covered, area)) return;

    for (const Window shaped : {top, window}) {
        // Without a frame, `top` and `window` are the same; a second pass would save the shape
        // just emptied as the original one, and the window would stay invisible.
        if (!hidden_.empty() && hidden_.back().window == shaped) continue;
        Shaped before{shaped, std::nullopt};
        int bounding_shaped = 0, clip_shaped = 0, unused = 0;
        unsigned int unused_size = 0;
        XShapeQueryExtents(display, shaped, &bounding_shaped, &unused, &unused, &unused_size, &unused_size,
                           &clip_shaped, &unused, &unused, &unused_size, &unused_size);
        if (bounding_shaped) {
            int count = 0, ordering = 0;
            XRectangle* rectangles = XShapeGetRectangles(display, shaped, ShapeBounding, &count, &ordering);
            before.bounding.emplace(rectangles, rectangles + (rectangles ? count : 0));
            if (rectangles != nullptr) XFree(rectangles);
        }
        // Setting zero rectangles makes the shape empty, whereas a None mask, as in the
        // destructor, removes the shape.
        XShapeCombineRectangles(display, shaped, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        hidden_.push_back(std::move(before));
    }
    XSync(display, False);
    // After an error `hidden_` is still filled, so the destructor undoes whatever took effect, but
    // `covered_` stays empty and there is no wait.
    if (X11ErrorTrap::caught()) return;
    covered_ = covered;
    repainted_ = std::chrono::steady_clock::now() + REPAINT_SETTLE;
}

// The deadline was set when the window was cut out, so time spent since then counts: after 15 ms
// of other work this sleeps about 25. When no deadline was set it lies in the past and this
// returns at once.
void HiddenWindow::wait_until_repainted() const { std::this_thread::sleep_until(repainted_); }

HiddenWindow::~HiddenWindow() {
    if (hidden_.empty()) return;
    X11ErrorTrap trap(display_);
    // The window first, its frame last, so that it shows again in one piece.
    for (auto it = hidden_.rbegin(); it != hidden_.rend(); ++it) {
        if (it->bounding) {
            XShapeCombineRectangles(display_, it->window, ShapeBounding, 0, 0, it->bounding->data(),
                                    static_cast<int>(it->bounding->size()), ShapeSet, Unsorted);
        } else {
            XShapeCombineMask(display_, it->window, ShapeBounding, 0, 0, None, ShapeSet);
        }
    }
    // Sends the restored shapes out now, and brings in errors, say from a window destroyed
    // meanwhile, while the trap still stands.
    XSync(display_, False);
}

}  // namespace glimtra
