/*
 * Reads pictures and text from the Windows clipboard and puts text on it. Data is read or written
 * only while an OpenedClipboard is in scope, opened for a hidden window that owner() makes at
 * first need. read_data lends the clipboard's locked memory to a callback, which must copy or
 * convert what it wants to keep. take_image returns a ClipboardPicture with its own copy of the
 * bytes, so decoding needs no open clipboard; get_image decodes that at once.
 */
#include "platform/win32/clipboard.hpp"

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "main/text/unicode_text.hpp"
#include "platform/win32/clipboard_text.hpp"
#include "platform/picture/image_decode.hpp"
#include "platform/win32/dib.hpp"

#include <windows.h>

namespace glimtra {

namespace {

// Another program holds the clipboard open only for a moment; waiting longer would hold the window.
constexpr int OPEN_TRIES = 8;
// Eight tries have seven pauses between them, so a busy clipboard holds the caller for about 7 *
// 20 = 140 ms.
constexpr DWORD OPEN_RETRY_PAUSE_MS = 20;
constexpr std::size_t MAX_PICTURE_BYTES = std::size_t{256} * 1024 * 1024;
// About what one answer to another program carries on X11: a text copies on both or on neither.
constexpr std::size_t MAX_TEXT_BYTES = std::size_t{16} * 1024 * 1024;

constexpr const char* NOT_AVAILABLE =
    "The clipboard contents were not available in the requested format or the clipboard is empty.";
constexpr const char* HELD = "The native clipboard is not accessible due to being held by another party.";
constexpr const char* UNKNOWN = "Unknown error while interacting with the clipboard: ";

PlatformError not_available() { return {PlatformError::Kind::ContentNotAvailable, NOT_AVAILABLE}; }
PlatformError other(std::string text) { return {PlatformError::Kind::Other, std::move(text)}; }

// The clipboard, open while this lives.
class OpenedClipboard {
public:
    explicit OpenedClipboard(HWND owner) {
        // The pause comes before each try but the first, so neither a first success nor the last
        // failure is followed by a wait.
        for (int attempt = 0; attempt < OPEN_TRIES && !open_; ++attempt) {
            if (attempt > 0) Sleep(OPEN_RETRY_PAUSE_MS);
            open_ = OpenClipboard(owner) != FALSE;
        }
    }
    ~OpenedClipboard() {
        if (open_) CloseClipboard();
    }
    // A copy would close the clipboard a second time.
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;

    bool open() const { return open_; }

private:
    bool open_ = false;
};

// Calls `read` with the memory that the open clipboard holds in `format` and its size; false when
// there is none.
template <typename Read>
bool read_data(UINT format, Read&& read) {
    // The handle stays the clipboard's: it is not freed here, and the pointer is good only during
    // `read`. GlobalSize may be larger than what the owner asked for, so `read` has to cope with
    // extra bytes at the end.
    HANDLE data = GetClipboardData(format);
    if (data == nullptr) return false;
    const void* bytes = GlobalLock(data);
    if (bytes == nullptr) return false;
    read(bytes, static_cast<std::size_t>(GlobalSize(data)));
    GlobalUnlock(data);
    return true;
}


constexpr wchar_t OWNER_CLASS[] = L"GlimtraClipboardOwner";

// A hidden window that owns the text we put on the clipboard: with no owner, setting it may fail.
HWND make_owner_window() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = instance;
    window_class.lpszClassName = OWNER_CLASS;
    RegisterClassExW(&window_class);  // fails harmlessly when registered before
    // HWND_MESSAGE makes a message-only window, which is never shown and gets no broadcasts.
    return CreateWindowExW(0, OWNER_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
}

}  // namespace

// Programs that register the same name get the same format number, which is how pictures are
// exchanged under it. Zero means the registration failed; both users of the number check for that.
Win32Clipboard::Win32Clipboard() : png_format_(RegisterClipboardFormatW(L"PNG")) {}

Win32Clipboard::~Win32Clipboard() {
    // Windows lets only the thread that created a window destroy it, so the destructor belongs on
    // the thread that first called owner().
    if (owner_ != nullptr) DestroyWindow(static_cast<HWND>(owner_));
}

void* Win32Clipboard::owner() {
    // A failed creation leaves null here, so the next call tries again.
    if (owner_ == nullptr) owner_ = make_owner_window();
    return owner_;
}

// Asking which formats are available needs no open clipboard, so this neither waits nor disturbs
// other programs.
bool Win32Clipboard::offers_image() {
    return (png_format_ != 0 && IsClipboardFormatAvailable(png_format_)) || IsClipboardFormatAvailable(CF_DIBV5) ||
           IsClipboardFormatAvailable(CF_DIB);
}

bool Win32Clipboard::offers_text() { return IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE; }

PlatformResult<ClipboardImage> Win32Clipboard::get_image() {
    auto picture = take_image();
    if (auto* error = std::get_if<PlatformError>(&picture)) return std::move(*error);
    return std::get<ClipboardPicture>(picture).decode();
}

PlatformResult<ClipboardPicture> Win32Clipboard::take_image() {
    const OpenedClipboard clipboard(static_cast<HWND>(owner()));
    if (!clipboard.open()) return other(HELD);

    struct Candidate {
        UINT format;
        ClipboardImageFormat decoded_as;
    };
    // Order is preference: the first format whose bytes can be read wins. The two DIB formats lack
    // a file header, which bmp_from_dib adds so that they can be decoded as BMP.
    const Candidate candidates[] = {
        {png_format_, ClipboardImageFormat::Png},
        {CF_DIBV5, ClipboardImageFormat::Bmp},
        {CF_DIB, ClipboardImageFormat::Bmp},
    };
    // Tells the two final errors apart: no picture format present at all, or one present that
    // could not be read.
    bool offered = false;
    for (const Candidate& candidate : candidates) {
        if (candidate.format == 0 || !IsClipboardFormatAvailable(candidate.format)) continue;
        offered = true;
        std::optional<std::vector<std::uint8_t>> bytes;
        bool too_large = false;
        read_data(candidate.format, [&](const void* data, std::size_t size) {
            // Checked before copying. Exactly 256 MiB still passes; one byte more ends the whole
            // search instead of trying the next format.
            too_large = size > MAX_PICTURE_BYTES;
            if (too_large) return;
            const std::span<const std::uint8_t> view(static_cast<const std::uint8_t*>(data), size);
            if (candidate.decoded_as == ClipboardImageFormat::Bmp) {
                bytes = bmp_from_dib(view);
            } else {
                bytes.emplace(view.begin(), view.end());
            }
        });
        if (too_large) return other(std::string(UNKNOWN) + "the clipboard picture is larger than 256 MiB");
        if (!bytes) continue;  // perhaps readable in the next format
        // Copies of the closure share this one buffer instead of each duplicating a picture of up
        // to 256 MiB. It is const, so decoding on another thread only reads it.
        auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
        return ClipboardPicture{
            [shared, format = candidate.decoded_as] { return decode_clipboard_image(*shared, format); }};
    }
    if (!offered) return not_available();
    return other(std::string(UNKNOWN) + "failed to read clipboard image data");
}

std::string Win32Clipboard::get_text() {
    // With no text on offer this returns before opening, and so without the retry pauses.
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return {};
    const OpenedClipboard clipboard(static_cast<HWND>(owner()));
    if (!clipboard.open()) return {};
    std::string text;
    read_data(CF_UNICODETEXT, [&](const void* data, std::size_t size) {
        // The size is in bytes and the span in UTF-16 units: 10 bytes are 5 units, and an odd last
        // byte is dropped.
        text = text_from_clipboard(std::span(static_cast<const wchar_t*>(data), size / sizeof(wchar_t)));
    });
    return text;
}

PlatformResult<> Win32Clipboard::set_text(const std::string& text) {
    // Counts UTF-8 bytes before conversion, so an oversized text costs no allocation.
    if (text.size() > MAX_TEXT_BYTES) {
        return PlatformError{PlatformError::Kind::TooLarge, "the text is longer than the clipboard takes"};
    }
    const std::wstring units = text_for_clipboard(text);
    // One unit more for the closing NUL that CF_UNICODETEXT needs: "ab" takes (2 + 1) * 2 = 6
    // bytes.
    const std::size_t size = (units.size() + 1) * sizeof(wchar_t);
    // Movable memory that the clipboard takes over, so that the text outlives the program.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (memory == nullptr) {
        return PlatformError{PlatformError::Kind::TooLarge, "there is no memory for the text"};
    }
    void* locked = GlobalLock(memory);
    if (locked == nullptr) {
        GlobalFree(memory);
        return other(std::string(UNKNOWN) + "the text could not be written");
    }
    std::memcpy(locked, units.c_str(), size);
    GlobalUnlock(memory);

    // Opened only once the memory is filled, which keeps the clipboard held briefly and leaves its
    // old contents alone when the allocation fails.
    const OpenedClipboard clipboard(static_cast<HWND>(owner()));
    if (!clipboard.open()) {
        GlobalFree(memory);
        return other(HELD);
    }
    // EmptyClipboard must come first: it makes our window the owner. Once SetClipboardData
    // succeeds the memory belongs to the system and must not be freed; until then every failure
    // path frees it here.
    if (!EmptyClipboard() || SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
        GlobalFree(memory);
        return other(std::string(UNKNOWN) + "the clipboard could not be taken over");
    }
    return Done{};
}

}  // namespace glimtra
