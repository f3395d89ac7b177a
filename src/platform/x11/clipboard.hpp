#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/desktop.hpp"

namespace glimtra {

// The X11 CLIPBOARD selection. Pictures (image/png, image/bmp and its aliases, image/jpeg,
// image/webp, in that order of preference) and text are read over a private Xlib connection with
// an unmapped window of its own, opened on first use; text is written through the window shell,
// which keeps serving it to other programs. One whole read, however the owner behaves, holds the
// caller for at most about 2 s, and an owner that did not answer in time is taken as busy, without
// asking, for a few seconds or until the clipboard changes hands. Interface thread only.
class X11Clipboard final : public DesktopClipboard {
public:
    // Puts text on the clipboard; returns the X window that owns the selection afterwards
    // (0 on failure).
    using TextWriter = std::function<unsigned long(const std::string&)>;

    // `own_window`: the X window id of the program's window (0 when unknown). While it, or the
    // window that took the selection for our text, owns the selection nothing is asked: it
    // answers only when the event loop runs, and that loop is waiting for us.
    X11Clipboard(unsigned long own_window, TextWriter write_text);
    ~X11Clipboard() override;
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    PlatformResult<ClipboardImage> get_image() override;
    // Reads the picture's bytes now; its decoding may run on any thread.
    PlatformResult<ClipboardPicture> take_image() override;
    // TooLarge for text longer than one answer to another program can carry.
    PlatformResult<> set_text(const std::string& text) override;

    // Whether another program offers a picture on the clipboard; answers within about 300 ms.
    bool offers_image() override;
    // Whether the clipboard holds text (ours, or another program's); the same time limit.
    bool offers_text() override;

    // The clipboard's text as UTF-8; empty when there is none or the owner does not answer in time.
    std::string get_text() override;
    // Hands our text to a clipboard manager, where one runs (see clipboard_manager.hpp).
    void keep_text_after_exit(const std::function<void()>& serve, std::chrono::milliseconds deadline) override;

    // The window that took the selection for our last text (0 before any).
    unsigned long own_text_owner() const { return own_text_owner_; }

private:
    struct Connection;

    Connection* connection();
    bool is_own(unsigned long owner) const;
    bool is_silent(unsigned long owner) const;
    void note_silent(unsigned long owner);  // it did not answer in time

    unsigned long own_window_;
    TextWriter write_text_;
    unsigned long own_text_owner_ = 0;
    std::string own_text_;
    std::unique_ptr<Connection> connection_;
    unsigned long silent_owner_ = 0;
    std::uint64_t silent_owner_changes_ = 0;
    std::chrono::steady_clock::time_point silent_until_;
};

}  // namespace glimtra
