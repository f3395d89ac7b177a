// Where no colour emoji font is read (the Windows build): emoji show as the text font draws them.

#include "view/emoji_font.hpp"

namespace glimtra::view {

struct ColourEmojiFont::Handles {};

std::unique_ptr<ColourEmojiFont> ColourEmojiFont::open(std::string_view /*path*/) { return nullptr; }

ColourEmojiFont::~ColourEmojiFont() = default;

std::optional<EmojiPicture> ColourEmojiFont::render(std::string_view /*cluster*/, int /*height*/) const {
    return std::nullopt;
}

}  // namespace glimtra::view
