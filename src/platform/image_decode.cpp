/*
 * Turns the bytes of a PNG or BMP file into RGBA pixels. The entry point checks signature and
 * length, then picks the decoder for the format. Both decoders read the dimensions first and
 * compare them with the limits before any pixel memory is allocated. The caller therefore gets
 * pixels, bare dimensions or an error.
 */
#include "platform/image_decode.hpp"

#include <png.h>

#include <climits>
#include <cstring>
#include <memory>

// A private copy of stb_image for BMP: static functions only, so it cannot clash with other
// users. PNG goes through libpng, whose inflate is more than twice as fast on large screenshots.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_NO_FAILURE_STRINGS
#include <stb_image.h>

namespace glimtra {

namespace {

ClipboardError read_failure(ClipboardImageFormat format) {
    return {ClipboardError::Kind::Other,
            format == ClipboardImageFormat::Png
                ? "Unknown error while interacting with the clipboard: failed to read clipboard PNG data"
                : "Unknown error while interacting with the clipboard: failed to read clipboard image data"};
}

// Lengths are tested before bytes are read, so empty or short input simply fails to match.
bool has_signature(std::span<const std::uint8_t> bytes, ClipboardImageFormat format) {
    static constexpr std::uint8_t PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (format == ClipboardImageFormat::Png) {
        return bytes.size() >= sizeof PNG_SIGNATURE &&
               std::memcmp(bytes.data(), PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0;
    }
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

// Builds a little-endian number from its highest byte down: 0x36 0x04 gives 0x04, then 0x0436,
// which is 1078. The caller makes sure that the bytes exist and that size is at most 4.
std::uint32_t read_le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes[at + i];
    return value;
}

// The stb reader fills a short BMP up with zeros, so check that every pixel row is present.
bool bmp_rows_present(std::span<const std::uint8_t> bytes) {
    // The 14-byte file header and the smallest info header, 12 bytes, end at 26, just past the
    // last field read in the short branch.
    if (bytes.size() < 26) return false;
    const std::uint64_t offset = read_le(bytes, 10, 4);
    const std::uint32_t header_size = read_le(bytes, 14, 4);
    std::uint64_t width = 0, height = 0, bits = 0, compression = 0;
    if (header_size == 12) {
        width = read_le(bytes, 18, 2);
        height = read_le(bytes, 20, 2);
        bits = read_le(bytes, 24, 2);
    } else {
        // The compression field ends at byte 34, the furthest that this branch reads.
        if (bytes.size() < 34) return false;
        width = read_le(bytes, 18, 4);
        const auto signed_height = static_cast<std::int32_t>(read_le(bytes, 22, 4));
        // A negative height marks rows stored top first; only its magnitude counts here. Widening
        // before the negation keeps the lowest 32-bit value from overflowing.
        height = signed_height < 0 ? 0 - static_cast<std::int64_t>(signed_height) : signed_height;
        bits = read_le(bytes, 28, 2);
        compression = read_le(bytes, 30, 4);
    }
    if (compression != 0 && compression != 3) return true;  // left to the decoder to refuse
    // Rows are padded to whole 4-byte words: 5 pixels of 24 bits are 120 bits, rounded up to 4
    // words or 16 bytes.
    const std::uint64_t stride = (width * bits + 31) / 32 * 4;
    return offset + stride * height <= bytes.size();
}

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// The product is taken in 64 bits so that it cannot wrap for large sides. The limit itself is
// allowed: 16384 x 8192 meets it exactly, and one more row is 65536 bytes over.
bool fits_decoding(const ClipboardImage& image) {
    return image.width <= MAX_PASTE_SIDE && image.height <= MAX_PASTE_SIDE &&
           std::uint64_t{image.width} * image.height * 4 <= MAX_DECODED_BYTES;
}

std::variant<ClipboardImage, ClipboardError> decode_png(std::span<const std::uint8_t> bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) || png.width == 0 || png.height == 0) {
        // Releases what libpng allocated for the header; needed on each path that leaves before
        // the final read.
        png_image_free(&png);
        return read_failure(ClipboardImageFormat::Png);
    }
    ClipboardImage image{png.width, png.height, {}};
    if (!fits_decoding(image)) {
        png_image_free(&png);
        return image;
    }
    // Must be set before the size is computed, since PNG_IMAGE_SIZE depends on the format: 3 x 2
    // pixels at 4 bytes need 24.
    png.format = PNG_FORMAT_RGBA;  // 8-bit, straight alpha
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    // No background is needed because alpha is kept, a row stride of 0 means tightly packed rows,
    // and no colour map is used.
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        png_image_free(&png);
        return read_failure(ClipboardImageFormat::Png);
    }
    return image;
}

std::variant<ClipboardImage, ClipboardError> decode_bmp(std::span<const std::uint8_t> bytes) {
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    // Fits in an int because the entry point has refused anything longer than INT_MAX.
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels) || width <= 0 || height <= 0) {
        return read_failure(ClipboardImageFormat::Bmp);
    }
    ClipboardImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
    if (!fits_decoding(image)) return image;
    // Comes after the size limits, so an oversized picture still reports its dimensions even when
    // its rows are cut short.
    if (!bmp_rows_present(bytes)) return read_failure(ClipboardImageFormat::Bmp);

    int decoded_width = 0, decoded_height = 0;
    // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count
    // and plays no part in the copy.
    std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_memory(data, length, &decoded_width, &decoded_height, &channels, 4));
    // The copy below is sized by the dimensions from the header, so the decoded ones must agree
    // with them.
    if (!pixels || decoded_width != width || decoded_height != height) {
        return read_failure(ClipboardImageFormat::Bmp);
    }
    image.rgba.assign(pixels.get(), pixels.get() + std::size_t{image.width} * image.height * 4);
    return image;
}

}  // namespace

// The length limit exists for stb_image, which takes an int, but it applies to PNG as well.
std::variant<ClipboardImage, ClipboardError> decode_clipboard_image(
    std::span<const std::uint8_t> bytes, ClipboardImageFormat format) {
    // The signature check keeps a BMP from being read as PNG and the other way round.
    if (!has_signature(bytes, format) || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return read_failure(format);
    }
    return format == ClipboardImageFormat::Png ? decode_png(bytes) : decode_bmp(bytes);
}

}  // namespace glimtra
