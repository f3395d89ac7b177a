#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glimtra {

// A picture as 8-bit RGBA, rows top to bottom without gaps, straight alpha. `pixels` holds at
// least width * height * 4 bytes, except for a pasted picture too large to hold, which has none
// (recognition refuses it by its size).
struct ScreenImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// True when a buffer of `bytes` bytes holds a whole picture of width × height pixels of 4 bytes
// each (RGBA or BGRA). The only place that multiplies it out, without overflow for any size.
constexpr bool holds_pixels(std::size_t bytes, std::uint32_t width, std::uint32_t height) {
    return std::uint64_t{width} * height <= bytes / 4;
}

}  // namespace glimtra
