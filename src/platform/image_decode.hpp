#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>

#include "main/clipboard.hpp"

namespace glimtra {

// The picture formats read from the clipboard.
enum class ClipboardImageFormat { Png, Bmp };

// Decoded pictures above this many RGBA bytes are not decoded (a 16384 x 8192 picture fits).
inline constexpr std::uint64_t MAX_DECODED_BYTES = std::uint64_t{512} * 1024 * 1024;

// Decodes PNG (libpng) or BMP (stb_image) file bytes into 8-bit straight-alpha RGBA (16-bit PNGs are reduced to
// 8 bits). A picture with a side above MAX_PASTE_SIDE, or larger than MAX_DECODED_BYTES, comes
// back with its dimensions and no pixels, without being decoded. Unreadable data is an error.
std::variant<ClipboardImage, ClipboardError> decode_clipboard_image(
    std::span<const std::uint8_t> bytes, ClipboardImageFormat format);

}  // namespace glimtra
