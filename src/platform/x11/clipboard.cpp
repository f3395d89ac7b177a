#include "platform/x11/clipboard.hpp"
#include "platform/x11/clipboard_manager.hpp"

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "main/text/unicode_text.hpp"
#include "platform/picture/image_decode.hpp"
#include "platform/x11/error_trap.hpp"

namespace glimtra {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long one whole read may hold the interface thread, whatever the owner does: asking for the
// formats, the answer and every increment of a large transfer together.
constexpr milliseconds OFFER_DEADLINE{300};
constexpr milliseconds READ_DEADLINE{2000};
constexpr milliseconds OWNER_CHECK_INTERVAL{100};
// An owner that did not answer in time is not asked again for this long: each paste key would
// otherwise hold the window for a whole deadline again.
constexpr std::chrono::seconds SILENT_OWNER_MEMORY{5};
constexpr std::size_t MAX_TRANSFER_BYTES = std::size_t{256} * 1024 * 1024;
constexpr long PROPERTY_CHUNK_LONGS = 1L << 20;

constexpr const char* NOT_AVAILABLE =
    "The clipboard contents were not available in the requested format or the clipboard is empty.";
constexpr const char* NOT_SUPPORTED =
    "The selected clipboard is not supported with the current system configuration.";
constexpr const char* HELD =
    "The native clipboard is not accessible due to being held by another party.";
constexpr const char* UNKNOWN = "Unknown error while interacting with the clipboard: ";

// The STRING target holds ISO 8859-1.
std::string latin1_to_utf8(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const std::uint8_t byte : bytes) {
        if (byte < 0x80) {
            text += static_cast<char>(byte);
        } else {
            text += static_cast<char>(0xc0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3f));
        }
    }
    return text;
}

// The most bytes of text that one answer to a reader can carry: the window shell answers with a
// single request, and the X server refuses one longer than its limit (the request's own fields
// take the rest).
std::size_t max_answer_bytes(Display* display) {
    long units = XExtendedMaxRequestSize(display);
    if (units == 0) units = XMaxRequestSize(display);
    return static_cast<std::size_t>(units) * 4 - 32;
}

PlatformError not_available() { return {PlatformError::Kind::ContentNotAvailable, NOT_AVAILABLE}; }
PlatformError other(std::string text) { return {PlatformError::Kind::Other, std::move(text)}; }

enum class Outcome { Done, Refused, Timeout, OwnerGone, TooLarge, XError };

struct Transfer {
    Outcome outcome = Outcome::Done;
    Atom type = None;
    std::vector<std::uint8_t> bytes;
};

}  // namespace

struct X11Clipboard::Connection {
    Display* display = nullptr;
    Window window = 0;
    Atom clipboard = None, targets = None, incr = None, property = None;
    Atom utf8_string = None;
    // Picture targets, best first (lossless before lossy), and how each is decoded.
    static constexpr ClipboardImageFormat IMAGE_FORMATS[] = {
        ClipboardImageFormat::Png, ClipboardImageFormat::Bmp,  ClipboardImageFormat::Bmp,
        ClipboardImageFormat::Bmp, ClipboardImageFormat::Jpeg, ClipboardImageFormat::Webp};
    Atom image_targets[std::size(IMAGE_FORMATS)] = {};
    // How often the clipboard changed hands so far, as far as seen (needs XFixes; an owner's
    // window id alone may come back with the next program).
    int fixes_event_base = -1;
    std::uint64_t owner_changes = 0;

    ~Connection() {
        if (display == nullptr) return;
        X11ErrorTrap trap(display);
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    void next_event(XEvent& event) {
        XNextEvent(display, &event);
        if (fixes_event_base >= 0 && event.type == fixes_event_base + XFixesSelectionNotify) ++owner_changes;
    }

    void discard_queued_events() {
        XEvent event;
        while (XPending(display) > 0) next_event(event);
    }

    // The clipboard's owner now. Every change of hands before it has been counted then.
    Window current_owner() {
        const Window owner = XGetSelectionOwner(display, clipboard);
        discard_queued_events();
        return owner;
    }

    // Waits for an event that `matches`, until `deadline` or until `owner` no longer owns the
    // selection. Only waits on the socket when nothing is queued.
    template <typename Match>
    Outcome wait_for(Window owner, Clock::time_point deadline, Match matches, XEvent& event) {
        auto next_owner_check = Clock::now() + OWNER_CHECK_INTERVAL;
        bool owner_gone = false;
        for (;;) {
            while (XPending(display) > 0) {
                next_event(event);
                if (matches(event)) return Outcome::Done;
            }
            if (X11ErrorTrap::caught()) return Outcome::XError;
            if (owner_gone) return Outcome::OwnerGone;
            const auto now = Clock::now();
            if (now >= deadline) return Outcome::Timeout;
            if (now >= next_owner_check) {
                // The round trip may queue the awaited event; the loop looks once more.
                owner_gone = XGetSelectionOwner(display, clipboard) != owner;
                next_owner_check = now + OWNER_CHECK_INTERVAL;
                continue;
            }
            const auto wait = std::min(deadline, next_owner_check) - now;
            pollfd socket{ConnectionNumber(display), POLLIN, 0};
            poll(&socket, 1,
                 static_cast<int>(std::chrono::ceil<milliseconds>(wait).count()));
        }
    }

    // Reads and deletes our property; `bytes` gets the items as Xlib hands them out (format-32
    // items as longs).
    Outcome take_property(Atom& type, std::vector<std::uint8_t>& bytes, std::size_t limit) {
        long offset = 0;
        for (;;) {
            Atom actual_type = None;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, window, property, offset, PROPERTY_CHUNK_LONGS, False,
                                   AnyPropertyType, &actual_type, &format, &count, &remaining,
                                   &data) != Success) {
                return Outcome::XError;
            }
            const std::size_t item_size = format == 32   ? sizeof(long)
                                          : format == 16 ? sizeof(short)
                                                         : 1;
            const std::size_t size = data != nullptr ? count * item_size : 0;
            const bool too_large = bytes.size() + size > limit;
            if (!too_large && size > 0) bytes.insert(bytes.end(), data, data + size);
            if (data != nullptr) XFree(data);
            type = actual_type;
            if (too_large) return Outcome::TooLarge;
            offset += static_cast<long>(count * static_cast<unsigned long>(format) / 32);
            if (remaining == 0 || count == 0) break;
        }
        XDeleteProperty(display, window, property);
        return X11ErrorTrap::caught() ? Outcome::XError : Outcome::Done;
    }

    // Asks `owner` to convert the selection to `target` and reads the answer, following an
    // incremental transfer when the owner starts one; all of it before `deadline`.
    Transfer request(Window owner, Atom target, Clock::time_point deadline) {
        Transfer transfer;
        XDeleteProperty(display, window, property);
        XConvertSelection(display, clipboard, target, property, window, CurrentTime);
        XEvent event;
        transfer.outcome = wait_for(
            owner, deadline,
            [&](const XEvent& e) {
                return e.type == SelectionNotify && e.xselection.requestor == window &&
                       e.xselection.selection == clipboard && e.xselection.target == target;
            },
            event);
        if (transfer.outcome != Outcome::Done) return transfer;
        if (event.xselection.property == None) {
            transfer.outcome = Outcome::Refused;
            return transfer;
        }
        // Deleting the property (take_property does) also tells an incremental owner to start.
        transfer.outcome = take_property(transfer.type, transfer.bytes, MAX_TRANSFER_BYTES);
        if (transfer.outcome != Outcome::Done || transfer.type != incr) return transfer;

        transfer.bytes.clear();
        for (;;) {
            transfer.outcome = wait_for(
                owner, deadline,
                [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == window &&
                           e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
                },
                event);
            if (transfer.outcome != Outcome::Done) return transfer;
            const std::size_t before = transfer.bytes.size();
            transfer.outcome = take_property(transfer.type, transfer.bytes, MAX_TRANSFER_BYTES);
            if (transfer.outcome != Outcome::Done) return transfer;
            // A piece of no bytes ends it; a property already gone was a stale notice.
            if (transfer.bytes.size() == before && transfer.type != None) return transfer;
        }
    }

    // The picture target the owner offers, best first; None when it offers none.
    std::pair<Outcome, Atom> offered_image_target(Window owner, Clock::time_point deadline) {
        const Transfer answer = request(owner, targets, deadline);
        if (answer.outcome != Outcome::Done) return {answer.outcome, None};
        std::vector<Atom> offered(answer.bytes.size() / sizeof(Atom));
        std::memcpy(offered.data(), answer.bytes.data(), offered.size() * sizeof(Atom));
        for (const Atom candidate : image_targets) {
            if (std::find(offered.begin(), offered.end(), candidate) != offered.end()) {
                return {Outcome::Done, candidate};
            }
        }
        return {Outcome::Done, None};
    }
};

X11Clipboard::X11Clipboard(unsigned long own_window, TextWriter write_text)
    : own_window_(own_window), write_text_(std::move(write_text)) {}

X11Clipboard::~X11Clipboard() = default;

X11Clipboard::Connection* X11Clipboard::connection() {
    if (connection_) return connection_.get();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    auto opened = std::make_unique<Connection>();
    opened->display = display;
    X11ErrorTrap trap(display);
    opened->window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, opened->window, PropertyChangeMask);
    char names[][24] = {"CLIPBOARD", "TARGETS",   "INCR",        "GLIMTRA_SELECTION", "UTF8_STRING",
                        "image/png", "image/bmp", "image/x-bmp", "image/x-MS-bmp", "image/jpeg",
                        "image/webp"};
    char* name_list[std::size(names)];
    for (std::size_t i = 0; i < std::size(names); ++i) name_list[i] = names[i];
    Atom atoms[std::size(names)];
    if (!XInternAtoms(display, name_list, static_cast<int>(std::size(names)), False, atoms) ||
        X11ErrorTrap::caught()) {
        return nullptr;
    }
    opened->clipboard = atoms[0];
    opened->targets = atoms[1];
    opened->incr = atoms[2];
    opened->property = atoms[3];
    opened->utf8_string = atoms[4];
    std::copy(atoms + 5, atoms + 5 + std::size(opened->image_targets), opened->image_targets);
    int fixes_error_base = 0;
    if (XFixesQueryExtension(display, &opened->fixes_event_base, &fixes_error_base)) {
        XFixesSelectSelectionInput(display, opened->window, opened->clipboard,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    } else {
        opened->fixes_event_base = -1;
    }
    connection_ = std::move(opened);
    return connection_.get();
}

bool X11Clipboard::is_own(unsigned long owner) const {
    return owner != None && (owner == own_window_ || owner == own_text_owner_);
}

bool X11Clipboard::is_silent(unsigned long owner) const {
    return owner == silent_owner_ && connection_->owner_changes == silent_owner_changes_ &&
           std::chrono::steady_clock::now() < silent_until_;
}

void X11Clipboard::note_silent(unsigned long owner) {
    silent_owner_ = owner;
    silent_owner_changes_ = connection_->owner_changes;
    silent_until_ = std::chrono::steady_clock::now() + SILENT_OWNER_MEMORY;
}

bool X11Clipboard::offers_image() {
    Connection* c = connection();
    if (c == nullptr) return false;
    X11ErrorTrap trap(c->display);
    const Window owner = c->current_owner();
    if (owner == None || is_own(owner) || is_silent(owner)) return false;
    const auto [outcome, target] = c->offered_image_target(owner, Clock::now() + OFFER_DEADLINE);
    if (outcome == Outcome::Timeout) note_silent(owner);
    return outcome == Outcome::Done && target != None;
}

bool X11Clipboard::offers_text() {
    Connection* c = connection();
    if (c == nullptr) return false;
    X11ErrorTrap trap(c->display);
    c->discard_queued_events();
    const Window owner = XGetSelectionOwner(c->display, c->clipboard);
    if (owner == None) return false;
    if (is_own(owner)) return !own_text_.empty();
    if (is_silent(owner)) return false;
    const Transfer answer = c->request(owner, c->targets, Clock::now() + OFFER_DEADLINE);
    if (answer.outcome == Outcome::Timeout) note_silent(owner);
    if (answer.outcome != Outcome::Done) return false;
    std::vector<Atom> offered(answer.bytes.size() / sizeof(Atom));
    std::memcpy(offered.data(), answer.bytes.data(), offered.size() * sizeof(Atom));
    return std::find(offered.begin(), offered.end(), c->utf8_string) != offered.end() ||
           std::find(offered.begin(), offered.end(), XA_STRING) != offered.end();
}

PlatformResult<ClipboardImage> X11Clipboard::get_image() {
    auto picture = take_image();
    if (auto* error = std::get_if<PlatformError>(&picture)) return std::move(*error);
    return std::get<ClipboardPicture>(picture).decode();
}

PlatformResult<ClipboardPicture> X11Clipboard::take_image() {
    Connection* c = connection();
    if (c == nullptr) return other(NOT_SUPPORTED);
    X11ErrorTrap trap(c->display);
    const Window owner = c->current_owner();
    if (owner == None || is_own(owner)) return not_available();
    if (is_silent(owner)) return other(HELD);

    // An owner that does not name its formats soon is not waited for longer (as the paste key).
    const auto deadline = Clock::now() + READ_DEADLINE;
    const auto [offer, target] = c->offered_image_target(owner, std::min(deadline, Clock::now() + OFFER_DEADLINE));
    if (offer == Outcome::Timeout) note_silent(owner);
    switch (offer) {
    case Outcome::Done: break;
    case Outcome::Timeout: return other(HELD);
    case Outcome::XError: return other(std::string(UNKNOWN) + "failed to read the clipboard formats");
    default: return not_available();  // refused, or the owner left: nothing to paste
    }
    if (target == None) return not_available();

    const std::size_t index = static_cast<std::size_t>(
        std::find(std::begin(c->image_targets), std::end(c->image_targets), target) - std::begin(c->image_targets));
    const ClipboardImageFormat format = Connection::IMAGE_FORMATS[index];
    const bool png = format == ClipboardImageFormat::Png;
    Transfer transfer = c->request(owner, target, deadline);
    if (transfer.outcome == Outcome::Timeout) note_silent(owner);
    switch (transfer.outcome) {
    case Outcome::Done: break;
    case Outcome::Refused: return not_available();
    case Outcome::Timeout: return other(HELD);
    case Outcome::OwnerGone:
        return other(std::string(UNKNOWN) + "the clipboard owner went away during the transfer");
    case Outcome::TooLarge:
        return other(std::string(UNKNOWN) + "the clipboard picture is larger than 256 MiB");
    case Outcome::XError:
        return other(std::string(UNKNOWN) +
                     (png ? "failed to read clipboard PNG data" : "failed to read clipboard image data"));
    }
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(transfer.bytes));
    return ClipboardPicture{[bytes, format] { return decode_clipboard_image(*bytes, format); }};
}

std::string X11Clipboard::get_text() {
    Connection* c = connection();
    if (c == nullptr) return {};
    X11ErrorTrap trap(c->display);
    const Window owner = c->current_owner();
    if (owner == None) return {};
    // Our own text is answered only by the window shell's event loop, which waits for us.
    if (is_own(owner)) return own_text_;
    if (is_silent(owner)) return {};

    const auto deadline = Clock::now() + READ_DEADLINE;
    Transfer transfer = c->request(owner, c->utf8_string, deadline);
    if (transfer.outcome == Outcome::Refused) transfer = c->request(owner, XA_STRING, deadline);
    if (transfer.outcome == Outcome::Timeout) note_silent(owner);
    if (transfer.outcome != Outcome::Done) return {};
    // Some owners answer every target with what they hold; only text counts.
    if (transfer.type == XA_STRING) return clean_utf8(latin1_to_utf8(transfer.bytes));
    if (transfer.type != c->utf8_string) return {};
    return clean_utf8(std::string_view(reinterpret_cast<const char*>(transfer.bytes.data()), transfer.bytes.size()));
}

PlatformResult<> X11Clipboard::set_text(const std::string& text) {
    if (!write_text_) return other(NOT_SUPPORTED);
    if (Connection* c = connection(); c != nullptr && text.size() > max_answer_bytes(c->display)) {
        return PlatformError{PlatformError::Kind::TooLarge, "the text is longer than one clipboard answer"};
    }
    const unsigned long owner = write_text_(text);
    if (owner == None) return other(std::string(UNKNOWN) + "the clipboard could not be taken over");
    own_text_owner_ = owner;
    own_text_ = text;
    return Done{};
}

void X11Clipboard::keep_text_after_exit(const std::function<void()>& serve, std::chrono::milliseconds deadline) {
    hand_clipboard_to_manager(own_text_owner(), serve, deadline);
}

}  // namespace glimtra
