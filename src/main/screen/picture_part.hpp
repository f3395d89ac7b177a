#pragma once

#include <cstdint>
#include <optional>

#include "main/screen/screen_image.hpp"
#include "main/screen/screen_region.hpp"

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

// The pixels of a `width` x `height` picture of the whole `screen` that show `area` (screen
// coordinates), every pixel it touches included. The picture may be finer than the screen: a
// Wayland desktop scaled by 2 gives its pictures twice the pixels each way that Xwayland's screen
// has. Nothing when the area shows on no pixel.
std::optional<PicturePart> part_showing(const ScreenRegion& screen, std::uint32_t width, std::uint32_t height,
                                        const ScreenRegion& area);

// `image` made `width` x `height` by averaging the pixels that each new one covers; for making a
// picture smaller (a larger one is blocky). An image whose buffer does not hold it gives an empty image.
ScreenImage shrink_picture(const ScreenImage& image, std::uint32_t width, std::uint32_t height);

// The pixels of `part` as a picture of their own; the part is clipped to the picture. An image
// whose buffer does not hold it gives an empty image.
ScreenImage crop_picture(const ScreenImage& image, PicturePart part);

}  // namespace glimtra
