#pragma once

#include <cstdint>
#include <optional>

#include "main/screen/screen_image.hpp"

namespace glimtra {

// A rectangle of a picture's pixels.
struct PicturePart {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const PicturePart&, const PicturePart&) = default;
};

// The pixels that an area given in fractions of the picture's width and height (0 at the left or
// top edge, 1 at the right or bottom) covers, every pixel it touches included. Nothing when the
// area covers no pixel or the picture has none.
std::optional<PicturePart> part_of_picture(std::uint32_t width, std::uint32_t height, float left, float top,
                                           float right, float bottom);

// The pixels of `part` as a picture of their own; the part is clipped to the picture. An image
// whose buffer does not hold it gives an empty image.
ScreenImage crop_picture(const ScreenImage& image, PicturePart part);

}  // namespace glimtra
