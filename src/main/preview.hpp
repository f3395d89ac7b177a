#pragma once

#include <cstdint>

#include "screen_image.hpp"

namespace glimtra {

// The box a pasted picture's preview is fitted into.
inline constexpr std::uint32_t PREVIEW_MAX_WIDTH = 800;
inline constexpr std::uint32_t PREVIEW_MAX_HEIGHT = 320;

struct PreviewSize {
    std::uint32_t width;
    std::uint32_t height;
};

// The size of `width` x `height` scaled (up or down) to fit the preview box, aspect kept,
// each side rounded half away from zero and at least 1.
PreviewSize fit_preview_size(std::uint32_t width, std::uint32_t height);

// The picture resampled to fit_preview_size by area averaging (each target pixel is the
// alpha-weighted mean of the source area it covers). Straight-alpha RGBA in and out. An image
// without pixels, or whose buffer is shorter than width * height * 4, gives an empty image.
ScreenImage make_preview(const ScreenImage& image);

}  // namespace glimtra
