/*
 * Finds which pixels of a picture an area covers, and cuts out or scales down pixels. The area
 * comes either as fractions of the picture (part_of_picture) or in screen coordinates
 * (part_showing); both work out each axis separately, round outwards and give a PicturePart, which
 * crop_picture can take. shrink_picture stands apart: it averages boxes of whole pixels. Empty
 * areas give nullopt, and short buffers an empty image.
 */
#include "main/screen/picture_part.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace glimtra {
namespace {

// The first and one-past-last pixel that the span [from, to] of a side `length` pixels long
// touches.
std::pair<std::uint32_t, std::uint32_t> pixels_touched(float from, float to, std::uint32_t length) {
    // The clamp comes before the cast, as converting a negative or too large double to an unsigned
    // integer is undefined.
    const auto clamp = [length](double value) { return std::clamp(value, 0.0, static_cast<double>(length)); };
    // The ends may come in either order. Rounding down here and up at the end takes in partly
    // covered pixels: 0.25 to 0.625 of 10 pixels is 2.5 to 6.25, so 2 and 7, which means pixels 2
    // to 6.
    const double first = std::floor(clamp(std::min(from, to) * static_cast<double>(length)));
    const double end = std::ceil(clamp(std::max(from, to) * static_cast<double>(length)));
    return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end)};
}

// The first and one-past-last of `pixels` that the screen's span [from, to) of `length` shows.
std::pair<std::uint32_t, std::uint32_t> pixels_showing(std::int64_t from, std::int64_t to, std::uint32_t length,
                                                       std::uint32_t pixels) {
    from = std::clamp<std::int64_t>(from, 0, length);
    to = std::clamp<std::int64_t>(to, 0, length);
    // The start rounds down and the end up, in integers. On a screen 1000 wide shown by 1500
    // pixels, the span 101 to 103 gives 151 and 155. `length` must not be 0, which part_showing
    // checks first.
    return {static_cast<std::uint32_t>(from * pixels / length),
            static_cast<std::uint32_t>((to * pixels + length - 1) / length)};
}

}  // namespace

std::optional<PicturePart> part_showing(const ScreenRegion& screen, std::uint32_t width, std::uint32_t height,
                                        const ScreenRegion& area) {
    if (screen.width == 0 || screen.height == 0) return std::nullopt;
    // Offsets from the screen's own origin; they are signed because an area may start left of the
    // screen or above it.
    const std::int64_t left = std::int64_t{area.x} - screen.x, top = std::int64_t{area.y} - screen.y;
    const auto [x, x_end] = pixels_showing(left, left + area.width, screen.width, width);
    const auto [y, y_end] = pixels_showing(top, top + area.height, screen.height, height);
    // An area wholly off the screen has both ends clamped to the same edge, so its range is empty.
    if (x_end <= x || y_end <= y) return std::nullopt;
    return PicturePart{x, y, x_end - x, y_end - y};
}

ScreenImage shrink_picture(const ScreenImage& image, std::uint32_t width, std::uint32_t height) {
    if (!holds_pixels(image.pixels.size(), image.width, image.height) || image.width == 0 || image.height == 0) return {};
    if (width == image.width && height == image.height) return image;
    // Where each new column and row starts in the image; the last ends at its edge.
    const auto starts = [](std::uint32_t from, std::uint32_t to) {
        std::vector<std::uint32_t> start(to + 1);
        // From 5 pixels to 2 the starts are 0, 2 and 5, so the boxes hold 2 and 3 pixels, with no
        // gap or overlap. The product is taken in 64 bits because it can outgrow 32.
        for (std::uint32_t i = 0; i <= to; ++i) start[i] = static_cast<std::uint32_t>(std::uint64_t{i} * from / to);
        return start;
    };
    const std::vector<std::uint32_t> columns = starts(image.width, width), rows = starts(image.height, height);
    ScreenImage out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    std::uint8_t* target = out.pixels.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        // When enlarging, neighbouring starts can be equal (2 rows to 4 gives 0, 0, 1, 1, 2).
        // Taking at least one row keeps the box from being empty and `count` from being 0.
        const std::uint32_t row_end = std::max(rows[y + 1], rows[y] + 1);
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t column_end = std::max(columns[x + 1], columns[x] + 1);
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (std::uint32_t row = rows[y]; row < row_end; ++row) {
                const std::uint8_t* source = &image.pixels[(std::size_t{row} * image.width + columns[x]) * 4];
                for (std::uint32_t column = columns[x]; column < column_end; ++column, source += 4) {
                    for (int c = 0; c < 4; ++c) sum[c] += source[c];
                }
            }
            const std::uint64_t count = std::uint64_t{row_end - rows[y]} * (column_end - columns[x]);
            // Adding half the count rounds to the nearest: a sum of 5 over 3 pixels gives (5 + 1)
            // / 3 = 2.
            for (int c = 0; c < 4; ++c) *target++ = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return out;
}

std::optional<PicturePart> part_of_picture(std::uint32_t width, std::uint32_t height, float left, float top,
                                           float right, float bottom) {
    // A NaN would pass through std::clamp unchanged, and casting it to an integer is undefined.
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
    // `x` is already clipped, so the subtraction cannot wrap, and comparing with what is left
    // avoids adding x + width, which could. A part at 90, 20 wide, in a picture 100 wide keeps 10
    // columns.
    const std::uint32_t width = std::min(part.width, image.width - x);
    const std::uint32_t height = std::min(part.height, image.height - y);
    ScreenImage cropped{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    const std::size_t row_bytes = std::size_t{width} * 4;
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::size_t from = (std::size_t{y + row} * image.width + x) * 4;
        // An empty vector's data() may be null, which memcpy must not be given even for no bytes.
        if (row_bytes != 0) std::memcpy(cropped.pixels.data() + row * row_bytes, image.pixels.data() + from, row_bytes);
    }
    return cropped;
}

}  // namespace glimtra
