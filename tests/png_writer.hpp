#pragma once

// Writes test pictures as PNG into memory with libpng, one row at a time, so that pictures far
// larger than the test wants to hold can be made.

#include <png.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace glimtra::testing_png {

struct Format {
    int bit_depth = 8;
    int colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    bool interlaced = false;
    std::vector<png_color> palette;  // for PNG_COLOR_TYPE_PALETTE
    int compression_level = 1;
};

// `row(y, out)` fills row y in the PNG's own packing (for example 1 bit per pixel for a 1-bit
// palette picture). Empty on a libpng failure.
inline std::vector<std::uint8_t> write_png(std::uint32_t width, std::uint32_t height, const Format& format,
                                           const std::function<void(std::uint32_t, std::uint8_t*)>& row) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    std::vector<std::uint8_t> buffer;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_compression_level(png, format.compression_level);
    png_set_IHDR(png, info, width, height, format.bit_depth, format.colour_type,
                 format.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!format.palette.empty()) {
        png_set_PLTE(png, info, format.palette.data(), static_cast<int>(format.palette.size()));
    }
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    buffer.resize(png_get_rowbytes(png, info));
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint32_t y = 0; y < height; ++y) {
            row(y, buffer.data());
            png_write_row(png, buffer.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace glimtra::testing_png
