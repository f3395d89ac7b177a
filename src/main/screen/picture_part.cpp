#include "main/screen/picture_part.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace glimtra {
namespace {

// The first and one-past-last pixel that the span [from, to] of a side `length` pixels long
// touches.
std::pair<std::uint32_t, std::uint32_t> pixels_touched(float from, float to, std::uint32_t length) {
    const auto clamp = [length](double value) { return std::clamp(value, 0.0, static_cast<double>(length)); };
    const double first = std::floor(clamp(std::min(from, to) * static_cast<double>(length)));
    const double end = std::ceil(clamp(std::max(from, to) * static_cast<double>(length)));
    return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end)};
}

}  // namespace

std::optional<PicturePart> part_of_picture(std::uint32_t width, std::uint32_t height, float left, float top,
                                           float right, float bottom) {
    if (std::isnan(left) || std::isnan(top) || std::isnan(right) || std::isnan(bottom)) return std::nullopt;
    const auto [x, x_end] = pixels_touched(left, right, width);
    const auto [y, y_end] = pixels_touched(top, bottom, height);
    if (x_end <= x || y_end <= y) return std::nullopt;
    return PicturePart{x, y, x_end - x, y_end - y};
}

ScreenImage crop_picture(const ScreenImage& image, PicturePart part) {
    if (!holds_pixels(image.pixels.size(), image.width, image.height)) return {};
    const std::uint32_t x = std::min(part.x, image.width);
    const std::uint32_t y = std::min(part.y, image.height);
    const std::uint32_t width = std::min(part.width, image.width - x);
    const std::uint32_t height = std::min(part.height, image.height - y);
    ScreenImage cropped{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    const std::size_t row_bytes = std::size_t{width} * 4;
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::size_t from = (std::size_t{y + row} * image.width + x) * 4;
        if (row_bytes != 0) std::memcpy(cropped.pixels.data() + row * row_bytes, image.pixels.data() + from, row_bytes);
    }
    return cropped;
}

}  // namespace glimtra
