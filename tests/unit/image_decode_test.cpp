#include "platform/picture/image_decode.hpp"

#include <gtest/gtest.h>


#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "main/screen/preview.hpp"
#include "peak_memory.hpp"
#include "png_writer.hpp"

#include <webp/encode.h>

namespace glimtra {
namespace {

const std::string PNG_ERROR =
    "Unknown error while interacting with the clipboard: failed to read clipboard PNG data";
const std::string BMP_ERROR =
    "Unknown error while interacting with the clipboard: failed to read clipboard image data";

void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// A 3 x 2 picture with distinct colours and alphas.
const std::vector<std::uint8_t> PIXELS = {
    255, 0,   0,  255, 0,   255, 0,   128, 0,  0,  255, 0,
    10,  20,  30, 255, 40,  50,  60,  255, 70, 80, 90,  1,
};

std::vector<std::uint8_t> png(int width, int height, int channels, const std::uint8_t* pixels) {
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func(append, &out, width, height, channels, pixels, width * channels);
    return out;
}

std::vector<std::uint8_t> bmp(int width, int height, int channels, const std::uint8_t* pixels) {
    std::vector<std::uint8_t> out;
    stbi_write_bmp_to_func(append, &out, width, height, channels, pixels);
    return out;
}

void expect_error(const PlatformResult<ClipboardImage>& result,
                  const std::string& text) {
    ASSERT_TRUE(std::holds_alternative<PlatformError>(result));
    EXPECT_EQ(std::get<PlatformError>(result).kind, PlatformError::Kind::Other);
    EXPECT_EQ(std::get<PlatformError>(result).detail, text);
}

// Big-endian 32-bit value, as PNG stores it.
void put_be32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A PNG whose header declares another size, with the header's checksum made to match again.
std::vector<std::uint8_t> png_declaring(std::vector<std::uint8_t> bytes, std::uint32_t width,
                                        std::uint32_t height) {
    put_be32(bytes, 16, width);
    put_be32(bytes, 20, height);
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 12; i < 29; ++i) {  // chunk type and data of IHDR
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put_be32(bytes, 29, ~crc);
    return bytes;
}

// Clipboard data that must be refused, and the error it must give.
struct RefusedPayload {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ClipboardImageFormat format;
    const std::string& error;
};

TEST(DecodeClipboardImage, ReadsPngWithItsAlpha) {
    const auto result = decode_clipboard_image(png(3, 2, 4, PIXELS.data()), ClipboardImageFormat::Png);
    ASSERT_TRUE(std::holds_alternative<ClipboardImage>(result));
    const auto& image = std::get<ClipboardImage>(result);
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.rgba, PIXELS);
}

TEST(DecodeClipboardImage, ReadsRgbPngAndBmpAsOpaque) {
    std::vector<std::uint8_t> rgb, opaque;
    for (std::size_t i = 0; i < PIXELS.size(); i += 4) {
        rgb.insert(rgb.end(), PIXELS.begin() + static_cast<long>(i), PIXELS.begin() + static_cast<long>(i) + 3);
        opaque.insert(opaque.end(), {PIXELS[i], PIXELS[i + 1], PIXELS[i + 2], 255});
    }
    for (const auto& [bytes, format] :
         {std::pair{png(3, 2, 3, rgb.data()), ClipboardImageFormat::Png},
          std::pair{bmp(3, 2, 3, rgb.data()), ClipboardImageFormat::Bmp}}) {
        const auto result = decode_clipboard_image(bytes, format);
        ASSERT_TRUE(std::holds_alternative<ClipboardImage>(result));
        const auto& image = std::get<ClipboardImage>(result);
        EXPECT_EQ(image.width, 3u);
        EXPECT_EQ(image.height, 2u);
        EXPECT_EQ(image.rgba, opaque);
    }
}

TEST(DecodeClipboardImage, RefusesDataItCannotRead) {
    const auto good_png = png(3, 2, 4, PIXELS.data());
    const auto good_bmp = bmp(3, 2, 4, PIXELS.data());
    auto corrupt_png = good_png;
    for (std::size_t i = 41; i < corrupt_png.size() - 12; ++i) corrupt_png[i] ^= 0x5a;  // IDAT
    const std::vector<std::uint8_t> truncated_png(good_png.begin(), good_png.end() - 20);
    const std::vector<std::uint8_t> truncated_bmp(good_bmp.begin(), good_bmp.end() - 5);
    const std::vector<std::uint8_t> header_only_bmp(good_bmp.begin(), good_bmp.begin() + 20);

    const RefusedPayload cases[] = {
        {"empty png", {}, ClipboardImageFormat::Png, PNG_ERROR},
        {"corrupt png", corrupt_png, ClipboardImageFormat::Png, PNG_ERROR},
        {"truncated png", truncated_png, ClipboardImageFormat::Png, PNG_ERROR},
        {"bmp offered as png", good_bmp, ClipboardImageFormat::Png, PNG_ERROR},
        {"png offered as bmp", good_png, ClipboardImageFormat::Bmp, BMP_ERROR},
        {"truncated bmp", truncated_bmp, ClipboardImageFormat::Bmp, BMP_ERROR},
        {"bmp header only", header_only_bmp, ClipboardImageFormat::Bmp, BMP_ERROR},
        {"text", {'h', 'e', 'l', 'l', 'o'}, ClipboardImageFormat::Bmp, BMP_ERROR},
    };
    for (const RefusedPayload& c : cases) {
        SCOPED_TRACE(c.name);
        expect_error(decode_clipboard_image(c.bytes, c.format), c.error);
    }
}

TEST(DecodeClipboardImage, GivesOversizedDimensionsWithoutDecoding) {
    // Only the header says how big: the rest of the file is the 1 x 1 picture's data, which would
    // not decode at the declared size. Decoding is not attempted, so no error either.
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    for (const auto& [width, height] : {std::pair{16385u, 1u}, std::pair{1u, 16385u}}) {
        const auto result = decode_clipboard_image(png_declaring(png(1, 1, 4, pixel), width, height),
                                                   ClipboardImageFormat::Png);
        ASSERT_TRUE(std::holds_alternative<ClipboardImage>(result));
        const auto& image = std::get<ClipboardImage>(result);
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.height, height);
        EXPECT_TRUE(image.rgba.empty());
        EXPECT_FALSE(image.preview);
    }
}


// A picture too large to hold, decoded within 32 MB of peak memory: it must come as its
// dimensions and a 320 x 320 preview only. `pixel_at` reads the preview.
class LargePicture {
public:
    LargePicture(const std::vector<std::uint8_t>& bytes, ClipboardImageFormat format, std::uint32_t side) {
        const std::uint64_t peak_before = peak_memory();
        const auto result = decode_clipboard_image(bytes, format);
        EXPECT_LT(peak_memory() - peak_before, std::uint64_t{32} << 20);
        const auto* image = std::get_if<ClipboardImage>(&result);
        if (image == nullptr) {
            ADD_FAILURE() << "not decoded";
            return;
        }
        EXPECT_EQ(image->width, side);
        EXPECT_EQ(image->height, side);
        EXPECT_TRUE(image->rgba.empty());
        if (!image->preview || image->preview->width != 320 || image->preview->height != 320 ||
            image->preview->pixels.size() != std::size_t{320} * 320 * 4) {
            ADD_FAILURE() << "no 320 x 320 preview";
            return;
        }
        preview_ = image->preview->pixels;
    }
    std::vector<std::uint8_t> pixel_at(std::uint32_t x, std::uint32_t y) const {
        if (preview_.empty()) return {};
        const std::uint8_t* p = preview_.data() + (std::size_t{y} * 320 + x) * 4;
        return {p, p + 4};
    }

private:
    std::vector<std::uint8_t> preview_;
};

// The BITMAPINFOHEADER of a 24-bit picture with no pixel data behind it.
std::vector<std::uint8_t> bmp_header(std::uint32_t width, std::uint32_t height, std::uint32_t compression,
                                     std::uint16_t bits = 24, std::size_t size = 138) {
    std::vector<std::uint8_t> bytes(size, 0);
    auto put = [&](std::size_t at, std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    bytes[0] = 'B', bytes[1] = 'M';
    put(2, static_cast<std::uint32_t>(size), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, bits, 2);
    put(30, compression, 4);
    return bytes;
}

TEST(DecodeClipboardImage, TinyPayloadsDeclaringHugePicturesCostNothing) {
    // Payloads seen on hostile clipboards: headers that promise far more pixels than the data can
    // hold. Each is refused from its header, before anything of the declared size is allocated.
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    const RefusedPayload cases[] = {
        {"bmp with a negative compression", bmp_header(12674, 4098, 0xFFFFFFFFu), ClipboardImageFormat::Bmp,
         BMP_ERROR},
        {"bmp with an unknown compression", bmp_header(12674, 4098, 7), ClipboardImageFormat::Bmp, BMP_ERROR},
        {"bmp run-length coded", bmp_header(12674, 4098, 1, 8), ClipboardImageFormat::Bmp, BMP_ERROR},
        {"bmp with 7 bits a pixel", bmp_header(2, 2, 0, 7, 80), ClipboardImageFormat::Bmp, BMP_ERROR},
        {"bmp missing its rows", bmp_header(12674, 4098, 0), ClipboardImageFormat::Bmp, BMP_ERROR},
        {"png header of 16384 x 8192", png_declaring(png(1, 1, 4, pixel), 16384, 8192), ClipboardImageFormat::Png,
         PNG_ERROR},
        {"png header of 16384 x 16384", png_declaring(png(1, 1, 4, pixel), 16384, 16384),
         ClipboardImageFormat::Png, PNG_ERROR},
        {"png header of 10000 x 10000", png_declaring(png(1, 1, 4, pixel), 10000, 10000),
         ClipboardImageFormat::Png, PNG_ERROR},
    };
    const std::uint64_t peak_before = peak_memory();
    for (const RefusedPayload& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 160u);
        const auto start = std::chrono::steady_clock::now();
        expect_error(decode_clipboard_image(c.bytes, c.format), c.error);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    }
    EXPECT_LT(peak_memory() - peak_before, std::uint64_t{32} << 20);
}

TEST(DecodeClipboardImage, PreviewsPicturesTooLargeToHold) {
    // 12000 x 12000 is 576 MB of RGBA: black on the left third, white on the rest. As an
    // interlaced 1-bit palette picture it is quick to make, and its preview is made from the
    // first pass alone. (The integration test reads a progressive one of the same size.)
    constexpr std::uint32_t SIDE = 12000;
    testing_png::Format format;
    format.bit_depth = 1;
    format.colour_type = PNG_COLOR_TYPE_PALETTE;
    format.palette = {{0, 0, 0}, {255, 255, 255}};
    format.interlaced = true;
    auto bytes = testing_png::write_png(SIDE, SIDE, format, [](std::uint32_t, std::uint8_t* row) {
        for (std::uint32_t x = 0; x < SIDE; x += 8) row[x / 8] = x < SIDE / 3 ? 0x00 : 0xFF;
    });
    ASSERT_FALSE(bytes.empty());
    {
        const LargePicture picture(bytes, ClipboardImageFormat::Png, SIDE);
        EXPECT_EQ(picture.pixel_at(10, 300), (std::vector<std::uint8_t>{0, 0, 0, 255}));
        EXPECT_EQ(picture.pixel_at(310, 5), (std::vector<std::uint8_t>{255, 255, 255, 255}));
    }

    // Cut short within the first pass, the same picture is an error rather than a partial preview.
    bytes.resize(bytes.size() / 200);
    expect_error(decode_clipboard_image(bytes, ClipboardImageFormat::Png), PNG_ERROR);
}

TEST(DecodeClipboardImage, PreviewsBmpsTooLargeToHold) {
    // 12000 x 12000 as a 1-bit palette BMP: 18 MB of file, 576 MB as RGBA. Its top-left quarter
    // is black, the rest white; stored bottom row first, as BMPs usually are.
    constexpr std::uint32_t SIDE = 12000, STRIDE = SIDE / 8;
    constexpr std::uint32_t PIXELS_AT = 14 + 40 + 8;
    std::vector<std::uint8_t> bytes = bmp_header(SIDE, SIDE, 0, 1, PIXELS_AT + std::size_t{STRIDE} * SIDE);
    bytes[10] = PIXELS_AT;
    const std::uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    std::copy(std::begin(palette), std::end(palette), bytes.begin() + 54);
    for (std::uint32_t stored = 0; stored < SIDE; ++stored) {
        const bool top_half = stored >= SIDE / 2;
        std::uint8_t* row = bytes.data() + PIXELS_AT + std::size_t{stored} * STRIDE;
        std::fill(row, row + STRIDE, std::uint8_t{0xFF});
        if (top_half) std::fill(row, row + STRIDE / 2, std::uint8_t{0x00});
    }
    {
        const LargePicture picture(bytes, ClipboardImageFormat::Bmp, SIDE);
        EXPECT_EQ(picture.pixel_at(10, 10), (std::vector<std::uint8_t>{0, 0, 0, 255}));
        EXPECT_EQ(picture.pixel_at(310, 10), (std::vector<std::uint8_t>{255, 255, 255, 255}));
        EXPECT_EQ(picture.pixel_at(10, 310), (std::vector<std::uint8_t>{255, 255, 255, 255}));
    }

    // One row short, the same file is an error.
    bytes.resize(bytes.size() - STRIDE);
    expect_error(decode_clipboard_image(bytes, ClipboardImageFormat::Bmp), BMP_ERROR);
}

TEST(DecodeClipboardImage, PreviewsEveryBmpPixelLayoutLikeTheWholePicture) {
    // A 64 x 48 picture of 8 x 8 blocks in eight colours, decoded once whole (stb_image) and once
    // with the cap lowered below its size, which takes the preview path that reads the file's rows
    // directly. The block colours survive every layout exactly, so the two previews must agree.
    constexpr std::uint32_t WIDTH = 64, HEIGHT = 48, BLOCK = 8;
    const std::uint8_t colours[8][3] = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},     {0, 0, 255},
                                        {255, 255, 0}, {0, 255, 255}, {255, 0, 255},   {255, 255, 255}};
    const auto colour_at = [&](std::uint32_t x, std::uint32_t y) {
        return colours[(x / BLOCK + 3 * (y / BLOCK)) % 8];
    };
    struct Layout {
        const char* name;
        std::uint16_t bits;
        bool bitfields;
        std::uint32_t masks[3];  // red, green, blue when `bitfields`
    };
    const Layout layouts[] = {
        {"24-bit", 24, false, {}},
        {"32-bit", 32, false, {}},
        {"16-bit 5-5-5", 16, false, {}},
        {"16-bit bit fields 5-6-5", 16, true, {0xf800, 0x07e0, 0x001f}},
        {"32-bit bit fields, blue high", 32, true, {0x0000ff00, 0x00ff0000, 0xff000000}},
    };
    for (const Layout& layout : layouts) {
        for (const bool top_down : {false, true}) {
            SCOPED_TRACE(std::string(layout.name) + (top_down ? ", top-down" : ", bottom-up"));
            const std::uint32_t pixels_at = layout.bitfields ? 66 : 54;
            const std::uint32_t stride = (WIDTH * layout.bits + 31) / 32 * 4;
            const std::uint32_t signed_height = top_down ? 0 - HEIGHT : HEIGHT;
            std::vector<std::uint8_t> bytes =
                bmp_header(WIDTH, signed_height, layout.bitfields ? 3 : 0, layout.bits, pixels_at + stride * HEIGHT);
            const auto put = [&](std::size_t at, std::uint32_t value, std::uint32_t count) {
                for (std::uint32_t i = 0; i < count; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
            };
            put(10, pixels_at, 4);
            const std::uint32_t default_masks[3] = {layout.bits == 16 ? 0x7c00u : 0xff0000u,
                                                    layout.bits == 16 ? 0x03e0u : 0xff00u,
                                                    layout.bits == 16 ? 0x001fu : 0xffu};
            const std::uint32_t* masks = layout.bitfields ? layout.masks : default_masks;
            if (layout.bitfields) {
                for (int c = 0; c < 3; ++c) put(54 + 4 * c, masks[c], 4);
            }
            for (std::uint32_t y = 0; y < HEIGHT; ++y) {
                const std::uint32_t stored = top_down ? y : HEIGHT - 1 - y;
                for (std::uint32_t x = 0; x < WIDTH; ++x) {
                    const std::uint8_t* rgb = colour_at(x, y);
                    std::uint32_t pixel = 0;
                    for (int c = 0; c < 3; ++c) pixel |= rgb[c] ? masks[c] : 0;
                    put(pixels_at + std::size_t{stored} * stride + x * (layout.bits / 8u), pixel, layout.bits / 8u);
                }
            }

            const auto whole = decode_clipboard_image(bytes, ClipboardImageFormat::Bmp);
            ASSERT_TRUE(std::holds_alternative<ClipboardImage>(whole));
            const ClipboardImage& held = std::get<ClipboardImage>(whole);
            ASSERT_EQ(held.rgba.size(), std::size_t{WIDTH} * HEIGHT * 4);
            const std::uint64_t cap = std::uint64_t{WIDTH} * HEIGHT * 4 - 1;
            const auto result = decode_clipboard_image(bytes, ClipboardImageFormat::Bmp, cap);
            ASSERT_TRUE(std::holds_alternative<ClipboardImage>(result));
            const ClipboardImage& image = std::get<ClipboardImage>(result);
            EXPECT_EQ(image.width, WIDTH);
            EXPECT_EQ(image.height, HEIGHT);
            EXPECT_TRUE(image.rgba.empty());
            ASSERT_TRUE(image.preview);
            const ScreenImage expected = make_preview(ScreenImage{WIDTH, HEIGHT, held.rgba});
            EXPECT_EQ(image.preview->width, expected.width);
            EXPECT_EQ(image.preview->height, expected.height);
            EXPECT_EQ(image.preview->pixels, expected.pixels);
            // And the colours themselves, away from block edges: the top-left block is black, the
            // one right of it red, the one below it blue (row order), the bottom-right one magenta.
            const auto pixel_at = [&](std::uint32_t x, std::uint32_t y) {
                const std::uint32_t px = x * image.preview->width / WIDTH, py = y * image.preview->height / HEIGHT;
                const std::uint8_t* p = image.preview->pixels.data() + (std::size_t{py} * image.preview->width + px) * 4;
                return std::vector<std::uint8_t>(p, p + 4);
            };
            EXPECT_EQ(pixel_at(4, 4), (std::vector<std::uint8_t>{0, 0, 0, 255}));
            EXPECT_EQ(pixel_at(12, 4), (std::vector<std::uint8_t>{255, 0, 0, 255}));
            EXPECT_EQ(pixel_at(4, 12), (std::vector<std::uint8_t>{0, 0, 255, 255}));
            EXPECT_EQ(pixel_at(60, 44), (std::vector<std::uint8_t>{255, 0, 255, 255}));

            // One row short, the file is refused on both paths.
            bytes.resize(bytes.size() - stride);
            expect_error(decode_clipboard_image(bytes, ClipboardImageFormat::Bmp, cap), BMP_ERROR);
            expect_error(decode_clipboard_image(bytes, ClipboardImageFormat::Bmp), BMP_ERROR);
        }
    }
}

TEST(DecodeClipboardImage, AcceptsTheLongestSide) {
    std::vector<std::uint8_t> row(std::size_t{16384} * 4, 200);
    const auto result = decode_clipboard_image(png(16384, 1, 4, row.data()), ClipboardImageFormat::Png);
    ASSERT_TRUE(std::holds_alternative<ClipboardImage>(result));
    EXPECT_EQ(std::get<ClipboardImage>(result).width, 16384u);
    EXPECT_EQ(std::get<ClipboardImage>(result).rgba, row);
}

}  // namespace
}  // namespace glimtra

namespace glimtra {
namespace {

// Kept out of line: inlined into the JPEG writer's byte-sized writes, g++ 12 sees overflows that
// are not there.
[[gnu::noinline]] void append_out_of_line(void* context, void* data, int size) { append(context, data, size); }

std::vector<std::uint8_t> jpeg(int width, int height, const std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint8_t> out;
    stbi_write_jpg_to_func(append_out_of_line, &out, width, height, 3, rgb.data(), 100);
    return out;
}

std::vector<std::uint8_t> webp(int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &encoded);
    std::vector<std::uint8_t> out(encoded, encoded + size);
    WebPFree(encoded);
    return out;
}

// A picture of two flat halves, dark left and light right, that lossy coding keeps nearly exact.
std::vector<std::uint8_t> halves(std::uint32_t width, std::uint32_t height, int channels) {
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t value = x < width / 2 ? 40 : 220;
            for (int c = 0; c < 3; ++c) pixels.push_back(value);
            if (channels == 4) pixels.push_back(255);
        }
    }
    return pixels;
}

TEST(ClipboardImageDecode, JpegAndWebpAreReadWithTheSameLimits) {
    struct Case {
        const char* what;
        ClipboardImageFormat format;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"JPEG", ClipboardImageFormat::Jpeg, jpeg(64, 40, halves(64, 40, 3))},
        {"WebP", ClipboardImageFormat::Webp, webp(64, 40, halves(64, 40, 4))},
    };
    for (const Case& c : cases) {
        const auto whole = decode_clipboard_image(c.bytes, c.format);
        ASSERT_TRUE(std::holds_alternative<ClipboardImage>(whole)) << c.what;
        const auto& image = std::get<ClipboardImage>(whole);
        EXPECT_EQ(image.width, 64u) << c.what;
        EXPECT_EQ(image.height, 40u) << c.what;
        ASSERT_EQ(image.rgba.size(), 64u * 40 * 4) << c.what;
        const auto at = [&](std::uint32_t x, std::uint32_t y, int channel) {
            return static_cast<int>(image.rgba[(std::size_t{y} * 64 + x) * 4 + channel]);
        };
        EXPECT_NEAR(at(5, 20, 0), 40, 4) << c.what;
        EXPECT_NEAR(at(60, 20, 2), 220, 4) << c.what;
        EXPECT_EQ(at(60, 20, 3), 255) << c.what;

        // Too large to hold: only the preview, from a picture the decoder scaled down.
        const auto previewed = decode_clipboard_image(c.bytes, c.format, 1000);
        ASSERT_TRUE(std::holds_alternative<ClipboardImage>(previewed)) << c.what;
        const auto& preview_only = std::get<ClipboardImage>(previewed);
        EXPECT_EQ(preview_only.width, 64u) << c.what;
        EXPECT_TRUE(preview_only.rgba.empty()) << c.what;
        ASSERT_TRUE(preview_only.preview) << c.what;
        const PreviewSize expected = fit_preview_size(64, 40);
        EXPECT_EQ(preview_only.preview->width, expected.width) << c.what;
        EXPECT_EQ(preview_only.preview->height, expected.height) << c.what;

        // Cut short or of another kind: an error, never a crash.
        const std::vector<std::uint8_t> cut(c.bytes.begin(), c.bytes.begin() + std::ptrdiff_t(c.bytes.size() / 2));
        EXPECT_TRUE(std::holds_alternative<PlatformError>(decode_clipboard_image(cut, c.format))) << c.what;
        EXPECT_TRUE(std::holds_alternative<PlatformError>(
            decode_clipboard_image(png(3, 2, 4, PIXELS.data()), c.format))) << c.what;
    }
}

}  // namespace
}  // namespace glimtra
