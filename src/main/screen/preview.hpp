#pragma once

#include <cstdint>
#include <vector>

#include "main/screen/screen_image.hpp"

namespace glimtra {

// The box a pasted picture's preview is fitted into.
inline constexpr std::uint32_t PREVIEW_MAX_WIDTH = 800;
inline constexpr std::uint32_t PREVIEW_MAX_HEIGHT = 320;

struct PreviewSize {
    std::uint32_t width;
    std::uint32_t height;
};

// The size of `width` x `height` scaled (up or down) to fit the preview box, aspect kept,
// each side rounded half away from zero and at least 1.
PreviewSize fit_preview_size(std::uint32_t width, std::uint32_t height);

// The picture resampled to fit_preview_size by area averaging (each target pixel is the
// alpha-weighted mean of the source area it covers). Straight-alpha RGBA in and out. An image
// without pixels, or whose buffer is shorter than width * height * 4, gives an empty image.
ScreenImage make_preview(const ScreenImage& image);

namespace preview_detail {
// Which source pixels a preview pixel covers along one axis, measured in units where a source
// pixel is `target_len` wide and a preview pixel `source_len` wide, so every overlap is whole.
struct Span {
    std::uint32_t first;
    std::uint32_t last;
    std::uint64_t first_weight;
    std::uint64_t last_weight;  // unused when first == last
};
}  // namespace preview_detail

// The same area-averaged preview, built from the rows of a picture as they are decoded, so a
// picture too large to hold is never held whole. The source may be a regular subsample of the
// picture (say every eighth pixel of an interlaced image); the preview keeps the picture's size.
class PreviewBuilder {
public:
    PreviewBuilder(std::uint32_t source_width, std::uint32_t source_height, PreviewSize size);

    // The next row of the source, top to bottom: source_width straight-alpha RGBA pixels.
    void add_row(const std::uint8_t* rgba);
    // The preview; empty unless every row was added.
    ScreenImage finish() const;

private:
    std::uint32_t source_width_;
    std::uint32_t source_height_;
    PreviewSize size_;
    std::vector<preview_detail::Span> columns_;
    std::vector<preview_detail::Span> rows_;
    std::vector<std::uint64_t> row_sums_;
    std::vector<std::uint64_t> sums_;
    std::uint32_t next_row_ = 0;
    std::uint32_t first_open_ = 0;  // first preview row that the next source row can touch
};

}  // namespace glimtra
