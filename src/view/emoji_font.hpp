#pragma once

// Colour emoji from the system's colour emoji font (Debian's fonts-noto-color-emoji), read with
// FreeType and shaped with HarfBuzz, so that a skin tone, a flag or a family joined by U+200D
// becomes the one picture the font draws for the whole sequence.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace glimtra::view {

inline constexpr std::string_view COLOUR_EMOJI_FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// 8-bit RGBA with straight alpha, rows top to bottom.
struct EmojiPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

class ColourEmojiFont {
public:
    // Null when the file is missing or is not a colour font FreeType can read.
    static std::unique_ptr<ColourEmojiFont> open(std::string_view path);
    ~ColourEmojiFont();
    ColourEmojiFont(const ColourEmojiFont&) = delete;
    ColourEmojiFont& operator=(const ColourEmojiFont&) = delete;

    // The picture of one grapheme cluster, `height` pixels high and as wide as the font draws it
    // at that height; none when the font lacks any part of the sequence.
    std::optional<EmojiPicture> render(std::string_view cluster, int height) const;

private:
    struct Handles;
    explicit ColourEmojiFont(std::unique_ptr<Handles> handles);
    std::unique_ptr<Handles> handles_;
};

}  // namespace glimtra::view
