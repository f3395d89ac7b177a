#include "platform/picture/image_decode.hpp"

#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "main/screen/preview.hpp"
#include "platform/picture/image_decode_lossy.hpp"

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

// Deflate packs at most 1032 bytes into one, so compressed data can never unpack to more.
constexpr std::uint64_t MAX_DEFLATE_RATIO = 1032;

PlatformError read_failure(ClipboardImageFormat format) {
    return {PlatformError::Kind::Other,
            format == ClipboardImageFormat::Png
                ? "Unknown error while interacting with the clipboard: failed to read clipboard PNG data"
                : "Unknown error while interacting with the clipboard: failed to read clipboard image data"};
}

bool has_signature(std::span<const std::uint8_t> bytes, ClipboardImageFormat format) {
    static constexpr std::uint8_t PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (format == ClipboardImageFormat::Png) {
        return bytes.size() >= sizeof PNG_SIGNATURE &&
               std::memcmp(bytes.data(), PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0;
    }
    if (format == ClipboardImageFormat::Jpeg) return bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
    if (format == ClipboardImageFormat::Webp) {
        return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WEBP", 4) == 0;
    }
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

// ---- PNG (libpng, read row by row) ----

struct PngSource {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->bytes.size() - source->at) png_error(png, "truncated");
    std::memcpy(out, source->bytes.data() + source->at, length);
    source->at += length;
}

// libpng's own handlers print to stderr; the program keeps it quiet.
[[noreturn]] void fail_quietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore_warning(png_structp, png_const_charp) {}

class PngReader {
public:
    explicit PngReader(std::span<const std::uint8_t> bytes) : source_{bytes} {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail_quietly, ignore_warning);
        if (png_) info_ = png_create_info_struct(png_);
    }
    ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    // Each step below runs libpng under its own setjmp and so keeps only trivially destructible
    // locals: libpng leaves a failed step by longjmp.

    // Reads the header and asks for 8-bit RGBA rows.
    bool read_header() {
        if (!png_ || !info_) return false;
        if (setjmp(png_jmpbuf(png_))) return false;
        png_set_read_fn(png_, &source_, read_from_memory);
        png_read_info(png_, info_);
        width_ = png_get_image_width(png_, info_);
        height_ = png_get_image_height(png_, info_);
        bits_per_pixel_ = png_get_bit_depth(png_, info_) * png_get_channels(png_, info_);
        interlaced_ = png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE;
        png_set_expand(png_);
        png_set_scale_16(png_);
        png_set_gray_to_rgb(png_);
        png_set_add_alpha(png_, 0xff, PNG_FILLER_AFTER);
        return true;
    }

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    bool interlaced() const { return interlaced_; }

    // Whether the data is large enough to unpack to the pixels the header declares.
    bool can_hold_pixels() const {
        const std::uint64_t row_bytes = (std::uint64_t{width_} * bits_per_pixel_ + 7) / 8;
        return row_bytes * height_ <= MAX_DEFLATE_RATIO * source_.bytes.size();
    }

    bool read_image(png_bytep* rows) {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_set_interlace_handling(png_);
        png_read_update_info(png_, info_);
        png_read_image(png_, rows);
        return true;
    }

    // Reads the first `count` rows of `width` pixels each into `builder`. Without interlace
    // handling an interlaced picture gives its first pass: every eighth pixel of every eighth row.
    bool read_rows(std::uint32_t count, std::uint8_t* row, PreviewBuilder& builder) {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_read_update_info(png_, info_);
        for (std::uint32_t y = 0; y < count; ++y) {
            png_read_row(png_, row, nullptr);
            builder.add_row(row);
        }
        return true;
    }

private:
    PngSource source_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t bits_per_pixel_ = 0;
    bool interlaced_ = false;
};

PlatformResult<ClipboardImage> decode_png(std::span<const std::uint8_t> bytes, std::uint64_t max_decoded_bytes) {
    PngReader reader(bytes);
    if (!reader.read_header()) return read_failure(ClipboardImageFormat::Png);
    ClipboardImage image{reader.width(), reader.height(), {}, std::nullopt};
    if (image.width > MAX_PASTE_SIDE || image.height > MAX_PASTE_SIDE) return image;
    if (!reader.can_hold_pixels()) return read_failure(ClipboardImageFormat::Png);

    if (holds_pixels(max_decoded_bytes, image.width, image.height)) {
        image.rgba.resize(std::size_t{image.width} * image.height * 4);
        std::vector<png_bytep> rows(image.height);
        for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = image.rgba.data() + y * image.width * 4;
        if (!reader.read_image(rows.data())) return read_failure(ClipboardImageFormat::Png);
        return image;
    }

    const std::uint32_t source_width = reader.interlaced() ? PNG_PASS_COLS(image.width, 0) : image.width;
    const std::uint32_t source_height = reader.interlaced() ? PNG_PASS_ROWS(image.height, 0) : image.height;
    PreviewBuilder builder(source_width, source_height, fit_preview_size(image.width, image.height));
    std::vector<std::uint8_t> row(std::size_t{image.width} * 4);
    if (!reader.read_rows(source_height, row.data(), builder)) return read_failure(ClipboardImageFormat::Png);
    image.preview = builder.finish();
    return image;
}

// ---- BMP (stb_image, after a full check of the header) ----

std::uint32_t read_le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes[at + i];
    return value;
}

struct BmpLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool top_down = false;
    std::uint32_t header_size = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    std::uint64_t offset = 0;  // of the first pixel row in the data
    std::uint64_t stride = 0;  // bytes a row
};

// The picture's size when the header describes an uncompressed picture (or one with bit masks)
// whose every row is present in the data; the stb reader would fill missing rows with zeros
// and take unknown compressions for plain pixels.
std::optional<BmpLayout> bmp_layout(std::span<const std::uint8_t> bytes) {
    constexpr std::uint32_t BI_RGB = 0, BI_BITFIELDS = 3;
    if (bytes.size() < 18) return std::nullopt;
    const std::uint64_t offset = read_le(bytes, 10, 4);
    const std::uint32_t header_size = read_le(bytes, 14, 4);
    if (bytes.size() < 14 + std::uint64_t{header_size}) return std::nullopt;
    std::uint64_t width = 0, height = 0;
    std::uint32_t planes = 0, bits = 0, compression = BI_RGB;
    if (header_size == 12) {
        width = read_le(bytes, 18, 2);
        height = read_le(bytes, 20, 2);
        planes = read_le(bytes, 22, 2);
        bits = read_le(bytes, 24, 2);
        if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return std::nullopt;
    } else if (header_size == 40 || header_size == 52 || header_size == 56 || header_size == 108 ||
               header_size == 124) {
        const auto signed_width = static_cast<std::int32_t>(read_le(bytes, 18, 4));
        const auto signed_height = static_cast<std::int32_t>(read_le(bytes, 22, 4));
        if (signed_width <= 0 || signed_height == 0 || signed_height == INT32_MIN) return std::nullopt;
        width = static_cast<std::uint64_t>(signed_width);
        height = signed_height < 0 ? 0 - static_cast<std::int64_t>(signed_height) : signed_height;
        planes = read_le(bytes, 26, 2);
        bits = read_le(bytes, 28, 2);
        compression = read_le(bytes, 30, 4);
        const bool plain = compression == BI_RGB &&
                           (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
        const bool masked = compression == BI_BITFIELDS && (bits == 16 || bits == 32);
        if (!plain && !masked) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (planes != 1 || width == 0 || height == 0 || offset < 14 + std::uint64_t{header_size}) return std::nullopt;
    const std::uint64_t stride = (width * bits + 31) / 32 * 4;
    if (offset > bytes.size() || stride * height > bytes.size() - offset) return std::nullopt;
    const bool top_down = header_size != 12 && static_cast<std::int32_t>(read_le(bytes, 22, 4)) < 0;
    return BmpLayout{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), top_down, header_size,
                     bits, compression, offset, stride};
}

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// One colour channel of a BMP pixel: where its bits lie, and its largest value.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;
    explicit Channel(std::uint32_t m) : mask(m) {
        while (m != 0 && (m & 1) == 0) {
            m >>= 1;
            ++shift;
        }
        max = m;
    }
    std::uint8_t operator()(std::uint32_t pixel, std::uint8_t absent) const {
        if (max == 0) return absent;
        return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255u / max);
    }
};

// Pictures too large to hold are previewed from every PREVIEW_STEP-th pixel of every
// PREVIEW_STEP-th row: the preview shrinks them far more than that anyway.
constexpr std::uint32_t PREVIEW_STEP = 8;

// The preview of a picture too large to hold, read straight from the file's bytes (which
// bmp_layout has checked hold every row), top row first, in the colours the whole-picture
// decoder gives.
ScreenImage bmp_preview(std::span<const std::uint8_t> bytes, const BmpLayout& layout) {
    constexpr std::uint32_t BI_BITFIELDS = 3;
    const bool masked = layout.compression == BI_BITFIELDS;
    const auto mask_at = [&](std::size_t at, std::uint32_t fallback) {
        return masked ? (bytes.size() >= at + 4 ? read_le(bytes, at, 4) : 0) : fallback;
    };
    const bool wide = layout.bits == 32;
    const Channel red(mask_at(54, wide ? 0xff0000u : 0x7c00u)), green(mask_at(58, wide ? 0xff00u : 0x3e0u)),
        blue(mask_at(62, wide ? 0xffu : 0x1fu));
    std::uint32_t alpha_mask = 0;
    if (wide && !masked) alpha_mask = 0xff000000u;
    if (masked && layout.header_size >= 56) alpha_mask = mask_at(66, 0);
    // As in the whole-picture decoder, an alpha channel that is zero everywhere means opaque.
    if (alpha_mask != 0) {
        bool any = false;
        for (std::uint64_t y = 0; y < layout.height && !any; ++y) {
            const std::uint8_t* row = bytes.data() + layout.offset + y * layout.stride;
            for (std::uint32_t x = 0; x < layout.width && !any; ++x) any = (read_le(std::span(row + x * 4u, 4), 0, 4) & alpha_mask) != 0;
        }
        if (!any) alpha_mask = 0;
    }
    const Channel alpha(alpha_mask);
    const std::size_t entry = layout.header_size == 12 ? 3 : 4;
    const std::uint64_t palette_at = 14 + std::uint64_t{layout.header_size};
    const std::uint64_t palette_room = layout.offset > palette_at ? (layout.offset - palette_at) / entry : 0;

    const std::uint32_t columns = (layout.width + PREVIEW_STEP - 1) / PREVIEW_STEP;
    const std::uint32_t rows = (layout.height + PREVIEW_STEP - 1) / PREVIEW_STEP;
    PreviewBuilder builder(columns, rows, fit_preview_size(layout.width, layout.height));
    std::vector<std::uint8_t> rgba(std::size_t{columns} * 4);
    for (std::uint64_t y = 0; y < layout.height; y += PREVIEW_STEP) {
        const std::uint64_t stored = layout.top_down ? y : layout.height - 1 - y;
        const std::span<const std::uint8_t> row = bytes.subspan(layout.offset + stored * layout.stride, layout.stride);
        for (std::uint32_t x = 0; x < layout.width; x += PREVIEW_STEP) {
            std::uint8_t* out = rgba.data() + std::size_t{x / PREVIEW_STEP} * 4;
            if (layout.bits <= 8) {
                const std::uint64_t bit = std::uint64_t{x} * layout.bits;
                const std::uint32_t index = (row[bit / 8] >> (8 - layout.bits - bit % 8)) & ((1u << layout.bits) - 1);
                const std::uint64_t at = palette_at + std::uint64_t{index} * entry;
                const bool known = index < palette_room;
                out[0] = known ? bytes[at + 2] : 0;
                out[1] = known ? bytes[at + 1] : 0;
                out[2] = known ? bytes[at] : 0;
                out[3] = 255;
            } else if (layout.bits == 24) {
                out[0] = row[x * 3u + 2];
                out[1] = row[x * 3u + 1];
                out[2] = row[x * 3u];
                out[3] = 255;
            } else {
                const std::uint32_t pixel = read_le(row, x * (layout.bits / 8), layout.bits / 8);
                out[0] = red(pixel, 0);
                out[1] = green(pixel, 0);
                out[2] = blue(pixel, 0);
                out[3] = alpha(pixel, 255);
            }
        }
        builder.add_row(rgba.data());
    }
    return builder.finish();
}

PlatformResult<ClipboardImage> decode_bmp(std::span<const std::uint8_t> bytes, std::uint64_t max_decoded_bytes) {
    const auto layout = bmp_layout(bytes);
    if (!layout) return read_failure(ClipboardImageFormat::Bmp);
    ClipboardImage image{layout->width, layout->height, {}, std::nullopt};
    if (image.width > MAX_PASTE_SIDE || image.height > MAX_PASTE_SIDE) return image;
    if (!holds_pixels(max_decoded_bytes, image.width, image.height)) {
        image.preview = bmp_preview(bytes, *layout);
        return image;
    }
    int decoded_width = 0, decoded_height = 0, channels = 0;
    std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                                    static_cast<int>(bytes.size()), &decoded_width,
                                                                    &decoded_height, &channels, 4));
    if (!pixels || static_cast<std::uint32_t>(decoded_width) != image.width ||
        static_cast<std::uint32_t>(decoded_height) != image.height) {
        return read_failure(ClipboardImageFormat::Bmp);
    }
    image.rgba.assign(pixels.get(), pixels.get() + std::size_t{image.width} * image.height * 4);
    return image;
}

}  // namespace

PlatformResult<ClipboardImage> decode_clipboard_image(
    std::span<const std::uint8_t> bytes, ClipboardImageFormat format, std::uint64_t max_decoded_bytes) {
    // The signature check keeps a BMP from being read as PNG and the other way round.
    if (!has_signature(bytes, format) || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return read_failure(format);
    }
    switch (format) {
    case ClipboardImageFormat::Png: return decode_png(bytes, max_decoded_bytes);
    case ClipboardImageFormat::Bmp: return decode_bmp(bytes, max_decoded_bytes);
    case ClipboardImageFormat::Jpeg: return decode_jpeg(bytes, max_decoded_bytes, read_failure(format));
    case ClipboardImageFormat::Webp: return decode_webp(bytes, max_decoded_bytes, read_failure(format));
    }
    return read_failure(format);
}

}  // namespace glimtra
