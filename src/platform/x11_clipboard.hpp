#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "main/clipboard.hpp"

namespace glimtra {

// The X11 CLIPBOARD selection. Pictures (image/png, then image/bmp and its aliases) are read
// over a private Xlib connection with an unmapped window of its own, opened on first use; text
// is written through the window shell. Every call waits with a deadline, never forever.
// Interface thread only.
class X11Clipboard : public Clipboard {
public:
    using TextWriter = std::function<bool(const std::string&)>;

    // `own_window`: the X window id of the program's window (0 when unknown). While it owns the
    // selection, nothing is asked: it answers only when its own event loop runs.
    X11Clipboard(unsigned long own_window, TextWriter write_text);
    ~X11Clipboard() override;
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    std::variant<ClipboardImage, ClipboardError> get_image() override;
    bool set_text(const std::string& text) override;

    // Whether another program offers a picture on the clipboard; answers within about 300 ms.
    bool offers_image();

private:
    struct Connection;

    Connection* connection();

    unsigned long own_window_;
    TextWriter write_text_;
    std::unique_ptr<Connection> connection_;
};

}  // namespace glimtra
