#pragma once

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

}  // namespace glimtra
