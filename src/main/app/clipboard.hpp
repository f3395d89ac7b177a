#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/failure.hpp"
#include "main/screen/screen_image.hpp"

namespace glimtra {

// Longest side, in pixels, of a picture accepted from the clipboard.
inline constexpr std::uint32_t MAX_PASTE_SIDE = 16384;

struct ClipboardImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // straight alpha, rows top to bottom
    // A picture too large to hold comes without `rgba`, with its preview made while decoding.
    std::optional<ScreenImage> preview = std::nullopt;
};

// A picture read from the clipboard, still to be decoded: `decode` may run on any thread, and
// takes long for a large picture.
struct ClipboardPicture {
    std::function<PlatformResult<ClipboardImage>()> decode;
};

// The system clipboard, as this program uses it.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // ContentNotAvailable when it holds no picture in a form we read.
    virtual PlatformResult<ClipboardImage> get_image() = 0;
    // The same picture in two steps: read now, decoded later (by default it is decoded at once).
    virtual PlatformResult<ClipboardPicture> take_image() {
        auto image = get_image();
        if (auto* error = std::get_if<PlatformError>(&image)) return std::move(*error);
        auto decoded = std::make_shared<PlatformResult<ClipboardImage>>(std::move(image));
        return ClipboardPicture{[decoded] { return *decoded; }};
    }
    virtual PlatformResult<> set_text(const std::string& text) = 0;
};

}  // namespace glimtra
