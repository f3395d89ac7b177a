#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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

struct ClipboardError {
    enum class Kind {
        ContentNotAvailable,  // no image in a form we read
        Other,
    };
    Kind kind;
    std::string text;
};

// The system clipboard, as this program uses it.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual std::variant<ClipboardImage, ClipboardError> get_image() = 0;
    virtual bool set_text(const std::string& text) = 0;
};

}  // namespace glimtra
