#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace glimtra {

// A packed DIB (the clipboard's CF_DIB and CF_DIBV5: an info header, its colour masks and table,
// the pixels, perhaps a colour profile) as a BMP file, laid out the way BMP readers take it: the
// file header, the info header, the masks, a colour table only up to 8 bits a pixel, and the
// pixels right after them. The DIB leaves to its reader where its pixels start: after the masks
// that follow a 40-byte header, after the colours the header counts (above 8 bits a pixel they are
// only a palette hint, left out of the file) and after an embedded profile placed before them.
// nullopt for a header of unknown size, or data too short for what comes before the pixels.
std::optional<std::vector<std::uint8_t>> bmp_from_dib(std::span<const std::uint8_t> dib);

}  // namespace glimtra
