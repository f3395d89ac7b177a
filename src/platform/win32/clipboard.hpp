#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/desktop.hpp"

namespace glimtra {

// The Windows clipboard. Pictures are read from the registered "PNG" format, CF_DIBV5 or CF_DIB,
// in that order of preference (PNG keeps the alpha for certain); text is read and written as
// CF_UNICODETEXT, with Windows' CR LF line breaks outside and LF inside. Another program may hold
// the clipboard open for a moment: opening it is tried again for about 150 ms, then it counts as
// busy. The text written stays on the clipboard after the program ends. Interface thread only.
class Win32Clipboard final : public DesktopClipboard {
public:
    Win32Clipboard();
    ~Win32Clipboard() override;
    Win32Clipboard(const Win32Clipboard&) = delete;
    Win32Clipboard& operator=(const Win32Clipboard&) = delete;

    PlatformResult<ClipboardImage> get_image() override;
    // Reads the picture's bytes now; its decoding may run on any thread.
    PlatformResult<ClipboardPicture> take_image() override;
    // TooLarge for text longer than the clipboard takes from us (as much as on X11).
    PlatformResult<> set_text(const std::string& text) override;

    bool offers_image() override;
    bool offers_text() override;
    std::string get_text() override;
    // The text stays without help.
    void keep_text_after_exit(const std::function<void()>&, std::chrono::milliseconds) override {}

private:
    void* owner();  // HWND

    unsigned png_format_ = 0;
    void* owner_ = nullptr;
};

}  // namespace glimtra
