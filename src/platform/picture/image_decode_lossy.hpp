#pragma once

#include <cstdint>
#include <span>

#include "main/app/clipboard.hpp"

namespace glimtra {

// JPEG (libjpeg) and WebP (libwebp) clipboard pictures, with the limits of the other formats (see
// decode_clipboard_image): the dimensions only for a side above MAX_PASTE_SIDE, the preview only
// above `max_decoded_bytes`, made from a picture the decoder scales down by itself (a JPEG at an
// eighth, a WebP to the preview's size) so that the whole is never held. Unreadable data fails
// with `failure`.
PlatformResult<ClipboardImage> decode_jpeg(std::span<const std::uint8_t> bytes, std::uint64_t max_decoded_bytes,
                                           const PlatformError& failure);
PlatformResult<ClipboardImage> decode_webp(std::span<const std::uint8_t> bytes, std::uint64_t max_decoded_bytes,
                                           const PlatformError& failure);

}  // namespace glimtra
