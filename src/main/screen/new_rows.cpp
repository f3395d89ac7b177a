/*
 * Finds where a picture has gained rows at the bottom by comparing one hash a row instead of the
 * pixels themselves. row_signatures makes the hashes of a picture, first_new_row compares the
 * lists of two pictures, and the row it returns is the kind of `top` that rows_from cuts at. No
 * state is kept between calls.
 */
#include "main/screen/new_rows.hpp"

#include <algorithm>
#include <cstring>

namespace glimtra {

std::vector<std::uint64_t> row_signatures(const ScreenImage& image) {
    if (!holds_pixels(image.pixels.size(), image.width, image.height)) return {};
    const std::size_t row_bytes = std::size_t{image.width} * 4;
    std::vector<std::uint64_t> rows(image.height);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // FNV-1a over the row's bytes, eight at a time.
        std::uint64_t hash = 0xcbf29ce484222325u;
        const std::uint8_t* row = image.pixels.data() + y * row_bytes;
        std::size_t at = 0;
        for (; at + 8 <= row_bytes; at += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, row + at, 8);
            hash = (hash ^ word) * 0x100000001b3u;
            // A product carries a difference only towards higher bits; the shift brings the high
            // bits down, so the next multiplication spreads them again.
            hash ^= hash >> 29;
        }
        // A row is a multiple of 4 bytes, so this tail is the last pixel of an odd width, or
        // nothing.
        for (; at < row_bytes; ++at) hash = (hash ^ row[at]) * 0x100000001b3u;
        rows[y] = hash;
    }
    return rows;
}

std::optional<std::uint32_t> first_new_row(std::span<const std::uint64_t> before, std::span<const std::uint64_t> after) {
    const auto height = static_cast<std::uint32_t>(after.size());
    if (before.size() != after.size() || height == 0) return std::nullopt;
    const auto same_rows = [&](std::uint32_t after_top, std::uint32_t before_top, std::uint32_t count) {
        return std::equal(after.begin() + after_top, after.begin() + after_top + count, before.begin() + before_top);
    };

    // Unmoved: the rows above the first one that differs.
    std::uint32_t unmoved = 0;
    while (unmoved < height && after[unmoved] == before[unmoved]) ++unmoved;
    if (unmoved == height) return std::nullopt;
    // Moved up by `shift` rows: the least shift wins, it leaves the fewest new rows.
    for (std::uint32_t shift = 1; shift < height - unmoved; ++shift) {
        // With 10 rows and a shift of 3, rows 0 to 6 of `after` must equal rows 3 to 9 of
        // `before`; row 7 is then the first new one.
        if (same_rows(0, shift, height - shift)) return height - shift;
    }
    if (unmoved == 0) return std::nullopt;
    return unmoved;
}

ScreenImage rows_from(const ScreenImage& image, std::uint32_t top) {
    // A `top` below the picture gives an image of no rows; unclamped, the unsigned height would
    // wrap.
    top = std::min(top, image.height);
    const std::size_t row_bytes = std::size_t{image.width} * 4;
    ScreenImage out{image.width, image.height - top, {}};
    out.pixels.assign(image.pixels.begin() + static_cast<std::ptrdiff_t>(top * row_bytes),
                      image.pixels.begin() + static_cast<std::ptrdiff_t>(image.height * row_bytes));
    return out;
}

}  // namespace glimtra
