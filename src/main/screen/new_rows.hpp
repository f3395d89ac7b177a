#pragma once

#include <cstdint>
#include <optional>

#include "main/screen/screen_image.hpp"

namespace glimtra {

// Where the new content of `after` starts when it is `before` with new rows below: its content
// unmoved, or moved up by some rows (a chat that scrolled), pixel for pixel. Nothing when the two
// differ in size, are equal, or changed otherwise (a chat over a moving background).
std::optional<std::uint32_t> first_new_row(const ScreenImage& before, const ScreenImage& after);

// Rows `top` to the bottom of `image`.
ScreenImage rows_from(const ScreenImage& image, std::uint32_t top);

}  // namespace glimtra
