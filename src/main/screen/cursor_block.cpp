/*
 * Scans a picture for rectangles of one colour, solid or outlined and about the size of a text
 * cell, and paints them over in the background colour. The background is estimated once, from a
 * sample of the pixels, before anything is painted. The scan then goes row by row and tests each
 * pixel of another colour as the top left corner of a block. The picture is changed in place, so
 * later tests see the blocks already erased.
 */
#include "main/screen/cursor_block.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace glimtra {
namespace {

using Colour = std::uint32_t;  // the four bytes of a pixel

// Holds a reference, so set() writes into the caller's picture, which must outlive this object.
// at() and set() check no bounds and rely on a full buffer; only is() accepts coordinates outside
// the picture.
class Pixels {
public:
    explicit Pixels(ScreenImage& image) : image_(image) {}
    std::uint32_t width() const { return image_.width; }
    std::uint32_t height() const { return image_.height; }
    Colour at(std::uint32_t x, std::uint32_t y) const {
        Colour c = 0;
        std::memcpy(&c, image_.pixels.data() + (std::size_t{y} * image_.width + x) * 4, 4);
        return c;
    }
    // Whether the pixel (which may lie outside the picture) has colour `c`.
    bool is(std::int64_t x, std::int64_t y, Colour c) const {
        if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return false;
        return at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) == c;
    }
    void set(std::uint32_t x, std::uint32_t y, Colour c) {
        std::memcpy(image_.pixels.data() + (std::size_t{y} * image_.width + x) * 4, &c, 4);
    }

private:
    ScreenImage& image_;
};

Colour commonest_colour(const Pixels& pixels) {
    std::unordered_map<Colour, std::uint32_t> counts;
    const std::size_t total = std::size_t{pixels.width()} * pixels.height();
    // A 1920 x 1080 picture has 2073600 pixels, so the step is 103; below 40000 pixels it is 1 and
    // every pixel counts.
    const std::size_t step = std::max<std::size_t>(1, total / 20000);  // a sample is enough
    Colour best = 0;
    std::uint32_t most = 0;
    for (std::size_t i = 0; i < total; i += step) {
        const Colour c = pixels.at(static_cast<std::uint32_t>(i % pixels.width()), static_cast<std::uint32_t>(i / pixels.width()));
        if (++counts[c] > most) {
            most = counts[c];
            best = c;
        }
    }
    return best;
}

struct Block {
    std::uint32_t x, y, width, height;
    bool filled;
};

// The block whose top left corner is (x, y), if a cursor's block or outline is there.
std::optional<Block> block_at(const Pixels& pixels, std::uint32_t x, std::uint32_t y) {
    const Colour c = pixels.at(x, y);
    // A pixel with its own colour to the left or above cannot be a top left corner, which rejects
    // most of a larger shape before any measuring.
    if (pixels.is(std::int64_t{x} - 1, y, c) || pixels.is(x, std::int64_t{y} - 1, c)) return std::nullopt;
    std::uint32_t width = 0;
    while (x + width < pixels.width() && width <= CURSOR_MAX_WIDTH && pixels.at(x + width, y) == c) ++width;
    // The loop above stops one past the limit, so a longer run arrives here as 41 and is refused
    // without being followed to its end.
    if (width < CURSOR_MIN_WIDTH || width > CURSOR_MAX_WIDTH) return std::nullopt;
    std::uint32_t height = 0;
    while (y + height < pixels.height() && height <= CURSOR_MAX_HEIGHT && pixels.at(x, y + height) == c) ++height;
    // A cell's shape: no wider than high, and not as narrow as a letter's stroke ("I", "l").
    if (height < CURSOR_MIN_HEIGHT || height > CURSOR_MAX_HEIGHT || height < width || width * 20 < height * 7) {
        // At 20 pixels high the narrowest accepted width is 7 (7 * 20 = 140 = 20 * 7); 6 gives 120
        // and is refused.
        return std::nullopt;
    }
    const std::uint32_t right = x + width - 1, bottom = y + height - 1;
    // The outline: the bottom row and the right column of the colour too.
    for (std::uint32_t k = 0; k < width; ++k) {
        if (pixels.at(x + k, bottom) != c) return std::nullopt;
    }
    for (std::uint32_t k = 0; k < height; ++k) {
        if (pixels.at(right, y + k) != c) return std::nullopt;
    }
    // Standing alone: nothing of its colour touches it from outside.
    for (std::int64_t k = std::int64_t{x} - 1; k <= std::int64_t{right} + 1; ++k) {
        // k runs one past both corners, so a diagonal touch counts too. Positions outside the
        // picture never match, so a block at its border can still pass.
        if (pixels.is(k, std::int64_t{y} - 1, c) || pixels.is(k, std::int64_t{bottom} + 1, c)) return std::nullopt;
    }
    for (std::int64_t k = y; k <= bottom; ++k) {
        if (pixels.is(std::int64_t{x} - 1, k, c) || pixels.is(std::int64_t{right} + 1, k, c)) return std::nullopt;
    }
    // One differing pixel inside makes the block an outline; it is still accepted.
    bool filled = true;
    for (std::uint32_t row = y + 1; row < bottom && filled; ++row) {
        for (std::uint32_t column = x + 1; column < right && filled; ++column) filled = pixels.at(column, row) == c;
    }
    return Block{x, y, width, height, filled};
}

}  // namespace

int erase_cursor_blocks(ScreenImage& image) {
    if (image.width == 0 || image.height == 0 || !holds_pixels(image.pixels.size(), image.width, image.height)) return 0;
    Pixels pixels(image);
    const Colour ground = commonest_colour(pixels);
    int erased = 0;
    for (std::uint32_t y = 0; y + CURSOR_MIN_HEIGHT <= image.height; ++y) {
        for (std::uint32_t x = 0; x + CURSOR_MIN_WIDTH <= image.width; ++x) {
            // Also passes over blocks already erased, whose pixels now have this colour.
            if (pixels.at(x, y) == ground) continue;
            const auto block = block_at(pixels, x, y);
            if (!block) continue;
            for (std::uint32_t row = block->y; row < block->y + block->height; ++row) {
                for (std::uint32_t column = block->x; column < block->x + block->width; ++column) {
                    const bool edge = row == block->y || row + 1 == block->y + block->height || column == block->x ||
                                      column + 1 == block->x + block->width;
                    // Inside an outline the pixels stay as they are, so a character framed by the
                    // cursor survives.
                    if (block->filled || edge) pixels.set(column, row, ground);
                }
            }
            ++erased;
        }
    }
    return erased;
}

}  // namespace glimtra
