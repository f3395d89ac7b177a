#include "platform/image_decode.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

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

void expect_error(const std::variant<ClipboardImage, ClipboardError>& result,
                  const std::string& text) {
    ASSERT_TRUE(std::holds_alternative<ClipboardError>(result));
    EXPECT_EQ(std::get<ClipboardError>(result).kind, ClipboardError::Kind::Other);
    EXPECT_EQ(std::get<ClipboardError>(result).text, text);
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

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        ClipboardImageFormat format;
        const std::string& error;
    };
    const Case cases[] = {
        {"empty png", {}, ClipboardImageFormat::Png, PNG_ERROR},
        {"corrupt png", corrupt_png, ClipboardImageFormat::Png, PNG_ERROR},
        {"truncated png", truncated_png, ClipboardImageFormat::Png, PNG_ERROR},
        {"bmp offered as png", good_bmp, ClipboardImageFormat::Png, PNG_ERROR},
        {"png offered as bmp", good_png, ClipboardImageFormat::Bmp, BMP_ERROR},
        {"truncated bmp", truncated_bmp, ClipboardImageFormat::Bmp, BMP_ERROR},
        {"bmp header only", header_only_bmp, ClipboardImageFormat::Bmp, BMP_ERROR},
        {"text", {'h', 'e', 'l', 'l', 'o'}, ClipboardImageFormat::Bmp, BMP_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_error(decode_clipboard_image(c.bytes, c.format), c.error);
    }
}

TEST(DecodeClipboardImage, GivesOversizedDimensionsWithoutDecoding) {
    // Only the header says how big: the rest of the file is the 1 x 1 picture's data, which would
    // not decode at the declared size. Decoding is not attempted, so no error either.
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    struct Case {
        std::uint32_t width, height;
        bool decoded;
    };
    const Case cases[] = {{16385, 1, false}, {1, 16385, false}, {16384, 16384, false},
                          {16384, 8192, true}};
    for (const Case& c : cases) {
        const auto bytes = png_declaring(png(1, 1, 4, pixel), c.width, c.height);
        const auto result = decode_clipboard_image(bytes, ClipboardImageFormat::Png);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        if (c.decoded) {
            // The pixel data is far too short for the declared size: a decoding error.
            expect_error(result, PNG_ERROR);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<ClipboardImage>(result));
        const auto& image = std::get<ClipboardImage>(result);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_TRUE(image.rgba.empty());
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
