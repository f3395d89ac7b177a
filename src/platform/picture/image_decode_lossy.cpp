/*
 * Turns JPEG and WebP bytes into either the whole RGBA picture or only its preview. Both decoders
 * read the header first, return the dimensions alone when a side is above MAX_PASTE_SIDE, and let
 * holds_pixels choose between whole and preview before any pixel is decoded. JPEG runs through
 * read_jpeg twice, once for the header and once for rows that go to a vector or a PreviewBuilder.
 * WebP is decoded in one call into a library buffer, which is copied out and then freed.
 */
#include "platform/picture/image_decode_lossy.hpp"

// libjpeg's header wants FILE and size_t declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <webp/decode.h>

#include <csetjmp>
#include <vector>

#include "main/screen/preview.hpp"

namespace glimtra {
namespace {

// ---- JPEG ----

struct JpegErrors {
    // Must stay the first member: leave_jpeg casts libjpeg's pointer to the manager back to the
    // whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

// Replaces libjpeg's default handler, which ends the process. It must not return, so it jumps to
// the setjmp in read_jpeg, whose frame is still live during each libjpeg call there.
[[noreturn]] void leave_jpeg(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1); }
void keep_quiet(j_common_ptr /*info*/, int /*level*/) {}

// Reads the header, and with a `denominator` decodes the picture at 1/`denominator` of its size,
// handing its RGBA rows, top first, to `row_done`; false when the data is unreadable. `width` and
// `height` are the picture's, then the decoded size.
template <typename RowDone>
bool read_jpeg(std::span<const std::uint8_t> bytes, unsigned denominator, std::uint32_t& width, std::uint32_t& height,
               RowDone row_done) {
    // Zeroed so that jpeg_destroy_decompress finds no memory manager to free if
    // jpeg_create_decompress itself fails.
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    // jpeg_std_error fills in all the default handlers, so the two replacements have to follow it.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leave_jpeg;
    errors.manager.emit_message = keep_quiet;
    // Everything that owns memory from here on belongs to `info` (its pools), which
    // jpeg_destroy_decompress frees, also after an error.
    if (setjmp(errors.escape) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    width = info.image_width;
    height = info.image_height;
    if (denominator == 0) {  // the header only
        jpeg_destroy_decompress(&info);
        return true;
    }
    // jpeg_read_header sets defaults for the output settings, so these go after it and before
    // jpeg_start_decompress, which fixes the output size.
    info.out_color_space = JCS_RGB;
    info.scale_num = 1;
    info.scale_denom = denominator;
    jpeg_start_decompress(&info);
    // Scaled sizes round up: at an eighth, 10001 columns become 1251.
    width = info.output_width;
    height = info.output_height;
    const auto common = reinterpret_cast<j_common_ptr>(&info);
    // Row buffers come from libjpeg's image pool because a longjmp would skip a vector's
    // destructor.
    JSAMPROW rgb = info.mem->alloc_sarray(common, JPOOL_IMAGE, info.output_width * 3, 1)[0];
    JSAMPROW rgba = info.mem->alloc_sarray(common, JPOOL_IMAGE, info.output_width * 4, 1)[0];
    while (info.output_scanline < info.output_height) {
        jpeg_read_scanlines(&info, &rgb, 1);
        for (std::size_t x = 0; x < info.output_width; ++x) {
            rgba[x * 4] = rgb[x * 3];
            rgba[x * 4 + 1] = rgb[x * 3 + 1];
            rgba[x * 4 + 2] = rgb[x * 3 + 2];
            rgba[x * 4 + 3] = 255;
        }
        row_done(rgba);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

PlatformResult<ClipboardImage> decode_jpeg(std::span<const std::uint8_t> bytes, std::uint64_t max_decoded_bytes,
                                           const PlatformError& failure) {
    ClipboardImage image{};
    if (!read_jpeg(bytes, 0, image.width, image.height, [](const std::uint8_t*) {})) return failure;
    if (image.width == 0 || image.height == 0) return failure;
    if (image.width > MAX_PASTE_SIDE || image.height > MAX_PASTE_SIDE) return image;

    const bool whole = holds_pixels(max_decoded_bytes, image.width, image.height);
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    std::optional<PreviewBuilder> builder;
    const bool read = read_jpeg(bytes, whole ? 1 : 8, width, height, [&](const std::uint8_t* row) {
        // Built at the first row, when read_jpeg has already set the decoded size. The preview is
        // fitted to the full picture's sides, not to the rounded eighth.
        if (!builder && !whole) builder.emplace(width, height, fit_preview_size(image.width, image.height));
        if (whole) {
            rgba.insert(rgba.end(), row, row + std::size_t{width} * 4);
        } else {
            builder->add_row(row);
        }
    });
    if (!read) return failure;
    if (whole) {
        if (width != image.width || height != image.height) return failure;
        image.rgba = std::move(rgba);
    } else {
        if (!builder) return failure;
        image.preview = builder->finish();
    }
    return image;
}

PlatformResult<ClipboardImage> decode_webp(std::span<const std::uint8_t> bytes, std::uint64_t max_decoded_bytes,
                                           const PlatformError& failure) {
    int width = 0, height = 0;
    if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height) || width <= 0 || height <= 0) return failure;
    ClipboardImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}, std::nullopt};
    if (image.width > MAX_PASTE_SIDE || image.height > MAX_PASTE_SIDE) return image;

    const bool whole = holds_pixels(max_decoded_bytes, image.width, image.height);
    const PreviewSize preview_size = fit_preview_size(image.width, image.height);
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return failure;
    // MODE_RGBA keeps alpha straight; MODE_rgbA would premultiply it.
    config.output.colorspace = MODE_RGBA;
    if (!whole) {
        config.options.use_scaling = 1;
        config.options.scaled_width = static_cast<int>(preview_size.width);
        config.options.scaled_height = static_cast<int>(preview_size.height);
    }
    if (WebPDecode(bytes.data(), bytes.size(), &config) != VP8_STATUS_OK) {
        WebPFreeDecBuffer(&config.output);
        return failure;
    }
    // Refers into the library's buffer, so the copy below must finish before WebPFreeDecBuffer.
    const WebPRGBABuffer& decoded = config.output.u.RGBA;
    const auto out_width = static_cast<std::uint32_t>(config.output.width);
    const auto out_height = static_cast<std::uint32_t>(config.output.height);
    std::vector<std::uint8_t> rgba(std::size_t{out_width} * out_height * 4);
    for (std::uint32_t y = 0; y < out_height; ++y) {
        // Rows are stepped by stride, which may exceed width * 4, while the copy is tightly
        // packed.
        const std::uint8_t* row = decoded.rgba + std::size_t{y} * static_cast<std::size_t>(decoded.stride);
        std::copy(row, row + std::size_t{out_width} * 4, rgba.begin() + std::ptrdiff_t(std::size_t{y} * out_width * 4));
    }
    WebPFreeDecBuffer(&config.output);
    if (whole) {
        image.rgba = std::move(rgba);
    } else {
        image.preview = ScreenImage{out_width, out_height, std::move(rgba)};
    }
    return image;
}

}  // namespace glimtra
