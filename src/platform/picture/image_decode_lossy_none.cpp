// The Windows build: its clipboard offers pictures as PNG or DIB only, so no JPEG or WebP reaches
// the decoder, and the program links neither library.

#include "platform/picture/image_decode_lossy.hpp"

namespace glimtra {

PlatformResult<ClipboardImage> decode_jpeg(std::span<const std::uint8_t> /*bytes*/,
                                           std::uint64_t /*max_decoded_bytes*/, const PlatformError& failure) {
    return failure;
}

PlatformResult<ClipboardImage> decode_webp(std::span<const std::uint8_t> /*bytes*/,
                                           std::uint64_t /*max_decoded_bytes*/, const PlatformError& failure) {
    return failure;
}

}  // namespace glimtra
