#pragma once

// What every preparation of a picture for reading shares: the grey image, the luma weights and
// the Catmull-Rom kernel.

#include <cstdint>
#include <vector>

namespace glimtra {

struct GreyImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // one byte a pixel, rows top to bottom
};

// Luma by the weights 299, 587 and 114 per 1000, rounded down.
constexpr std::uint8_t luma(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return static_cast<std::uint8_t>((299u * red + 587u * green + 114u * blue) / 1000u);
}

// The Catmull-Rom cubic (B = 0, C = 0.5) at distance `x` from the sample; zero from 2 on.
constexpr float catmull_rom(float x) {
    const float a = x < 0 ? -x : x;
    if (a < 1.0f) return ((9.0f * a - 15.0f) * a * a + 6.0f) / 6.0f;
    if (a < 2.0f) return (((-3.0f * a + 15.0f) * a - 24.0f) * a + 12.0f) / 6.0f;
    return 0.0f;
}

}  // namespace glimtra
