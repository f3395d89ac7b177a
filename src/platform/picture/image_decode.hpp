#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "main/app/clipboard.hpp"

namespace glimtra {

// The picture formats read from the clipboard.
enum class ClipboardImageFormat { Png, Bmp, Jpeg, Webp };

// Pictures above this many RGBA bytes are never held whole: they are more than recognition
// reads (Tesseract takes at most 10000 x 10000), so only their preview is made, row by row.
inline constexpr std::uint64_t MAX_DECODED_BYTES = std::uint64_t{10000} * 10000 * 4;

// Decodes PNG (libpng), BMP (stb_image), JPEG (libjpeg) or WebP (libwebp) file bytes into 8-bit straight-alpha RGBA (16-bit PNGs
// are reduced to 8 bits). A picture with a side above MAX_PASTE_SIDE comes back with its
// dimensions only; one larger than MAX_DECODED_BYTES with its dimensions and its preview.
// Headers are checked in full first: data too short for the pixels it declares is an error
// before anything large is allocated. Unreadable data is an error. Tests lower `max_decoded_bytes`
// to reach the preview path with small pictures.
PlatformResult<ClipboardImage> decode_clipboard_image(
    std::span<const std::uint8_t> bytes, ClipboardImageFormat format,
    std::uint64_t max_decoded_bytes = MAX_DECODED_BYTES);

}  // namespace glimtra
