#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "main/screen/screen_image.hpp"

namespace glimtra {

// One number for each row of `image`, equal for rows of equal pixels (and, but for a chance of one
// in 2^64, only for them): rows are compared by these, a few bytes instead of a row's pixels.
// Empty for a picture whose buffer is short.
std::vector<std::uint64_t> row_signatures(const ScreenImage& image);

// Where the new content of `after` starts when it is `before` with new rows below: its content
// unmoved, or moved up by some rows (a chat that scrolled), row for row; both given by their rows'
// signatures. Nothing when the two differ in height, are equal, or changed otherwise (a chat over
// a moving background).
std::optional<std::uint32_t> first_new_row(std::span<const std::uint64_t> before, std::span<const std::uint64_t> after);

// Rows `top` to the bottom of `image`.
ScreenImage rows_from(const ScreenImage& image, std::uint32_t top);

}  // namespace glimtra
