#include "main/screen/new_rows.hpp"

#include <algorithm>
#include <cstring>

namespace glimtra {

std::optional<std::uint32_t> first_new_row(const ScreenImage& before, const ScreenImage& after) {
    const std::uint32_t height = after.height;
    const std::size_t row_bytes = std::size_t{after.width} * 4;
    if (before.width != after.width || before.height != height || height == 0 ||
        !holds_pixels(before.pixels.size(), before.width, height) ||
        !holds_pixels(after.pixels.size(), after.width, height)) {
        return std::nullopt;
    }
    const auto row = [row_bytes](const ScreenImage& image, std::uint32_t y) { return image.pixels.data() + y * row_bytes; };
    const auto same_rows = [&](std::uint32_t after_top, std::uint32_t before_top, std::uint32_t count) {
        for (std::uint32_t k = 0; k < count; ++k) {
            if (std::memcmp(row(after, after_top + k), row(before, before_top + k), row_bytes) != 0) return false;
        }
        return true;
    };

    // Unmoved: the rows above the first one that differs.
    std::uint32_t unmoved = 0;
    while (unmoved < height && same_rows(unmoved, unmoved, 1)) ++unmoved;
    if (unmoved == height) return std::nullopt;
    // Moved up by `shift` rows: the least shift wins, it leaves the fewest new rows.
    for (std::uint32_t shift = 1; shift < height - unmoved; ++shift) {
        if (same_rows(0, shift, height - shift)) return height - shift;
    }
    if (unmoved == 0) return std::nullopt;
    return unmoved;
}

ScreenImage rows_from(const ScreenImage& image, std::uint32_t top) {
    top = std::min(top, image.height);
    const std::size_t row_bytes = std::size_t{image.width} * 4;
    ScreenImage out{image.width, image.height - top, {}};
    out.pixels.assign(image.pixels.begin() + static_cast<std::ptrdiff_t>(top * row_bytes),
                      image.pixels.begin() + static_cast<std::ptrdiff_t>(image.height * row_bytes));
    return out;
}

}  // namespace glimtra
