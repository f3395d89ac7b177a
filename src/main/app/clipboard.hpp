#pragma once

#include <cstdint>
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

// The system clipboard, as this program uses it.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // ContentNotAvailable when it holds no picture in a form we read.
    virtual PlatformResult<ClipboardImage> get_image() = 0;
    virtual PlatformResult<> set_text(const std::string& text) = 0;
};

}  // namespace glimtra
