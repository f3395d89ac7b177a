/*
 * Scales a picture to its preview by area averaging, with whole-number weights and one source row
 * at a time. The constructor works out for each axis which source pixels every preview pixel
 * covers; add_row shrinks a row sideways and adds it to the preview rows it overlaps; finish
 * divides the sums into pixels. Rows must come from top to bottom, and all of them before finish
 * gives a picture. make_preview feeds a picture held in memory through the same builder.
 */
#include "main/screen/preview.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace glimtra {

namespace {

std::uint32_t fitted_side(double scaled, std::uint32_t box) {
    const double rounded = std::round(scaled);  // halves away from zero
    // The negated test also sends a NaN to 1, so it never reaches the cast.
    if (!(rounded >= 1.0)) return 1;
    if (rounded >= static_cast<double>(box)) return box;
    return static_cast<std::uint32_t>(rounded);
}

using preview_detail::Span;

// The weights of a span add up to source_len. From 5 pixels to 2, the first span takes pixels 0, 1
// and 2 with weights 2, 2 and 1, the second takes pixels 2, 3 and 4 with 1, 2 and 2. Pixels
// between the two ends weigh target_len, which is not stored.
std::vector<Span> make_spans(std::uint64_t source_len, std::uint64_t target_len) {
    std::vector<Span> spans(target_len);
    for (std::uint64_t t = 0; t < target_len; ++t) {
        const std::uint64_t start = t * source_len;
        const std::uint64_t end = start + source_len;
        Span& span = spans[t];
        span.first = static_cast<std::uint32_t>(start / target_len);
        // `end` is exclusive. Without the - 1, a span ending on a pixel's edge would name the next
        // pixel, and the last span one past the row.
        span.last = static_cast<std::uint32_t>((end - 1) / target_len);
        if (span.first == span.last) {
            // The whole preview pixel lies inside one source pixel, as happens when enlarging.
            span.first_weight = source_len;
            span.last_weight = 0;
        } else {
            span.first_weight = (span.first + 1) * target_len - start;
            span.last_weight = end - span.last * target_len;
        }
    }
    return spans;
}

// Sums of premultiplied red, green, blue and of alpha over `count` pixels. `Acc` must hold
// count * 255 * 255 without overflow.
template <typename Acc>
void add_run(const std::uint8_t* p, std::size_t count, std::uint64_t weight, std::uint64_t* out) {
    Acc r = 0, g = 0, b = 0, a = 0;
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        const Acc alpha = p[3];
        r += static_cast<Acc>(p[0] * alpha);
        g += static_cast<Acc>(p[1] * alpha);
        b += static_cast<Acc>(p[2] * alpha);
        a += alpha;
    }
    // The pixels of a run share one weight, so it is applied once to the totals, in 64 bits, and
    // the loop stays free to use a narrower type.
    out[0] += weight * r;
    out[1] += weight * g;
    out[2] += weight * b;
    out[3] += weight * a;
}

void add_pixel(const std::uint8_t* p, std::uint64_t weight, std::uint64_t* out) {
    const std::uint64_t alpha = p[3];
    out[0] += weight * p[0] * alpha;
    out[1] += weight * p[1] * alpha;
    out[2] += weight * p[2] * alpha;
    out[3] += weight * alpha;
}

// One source row reduced to the target width: four weighted sums per target pixel.
void shrink_row(const std::uint8_t* row, const std::vector<Span>& columns, std::uint64_t unit,
                std::uint64_t* out) {
    // This is 66051 pixels: each adds at most 255 * 255 = 65025 to a sum, and that many still fit
    // in 32 bits.
    constexpr std::size_t SAFE_RUN_32 = std::numeric_limits<std::uint32_t>::max() / (255u * 255u);
    for (const Span& span : columns) {
        out[0] = out[1] = out[2] = out[3] = 0;
        add_pixel(row + std::size_t{4} * span.first, span.first_weight, out);
        if (span.last != span.first) {
            // The ends differ here, so this cannot wrap; for neighbouring pixels it is 0 and the
            // run adds nothing.
            const std::size_t inner = span.last - span.first - 1;
            const std::uint8_t* start = row + std::size_t{4} * (span.first + 1);
            if (inner <= SAFE_RUN_32) {
                add_run<std::uint32_t>(start, inner, unit, out);
            } else {
                add_run<std::uint64_t>(start, inner, unit, out);
            }
            add_pixel(row + std::size_t{4} * span.last, span.last_weight, out);
        }
        out += 4;
    }
}

}  // namespace

PreviewSize fit_preview_size(std::uint32_t width, std::uint32_t height) {
    // Two zero sides would make the ratio infinite and 0 times it a NaN. With a single zero side,
    // std::min picks the other side's finite ratio.
    if (width == 0 && height == 0) return {1, 1};
    // The tighter side decides: 1600 x 400 has ratios 0.5 and 0.8, so it becomes 800 x 200.
    const double ratio = std::min(static_cast<double>(PREVIEW_MAX_WIDTH) / width,
                                  static_cast<double>(PREVIEW_MAX_HEIGHT) / height);
    return {fitted_side(width * ratio, PREVIEW_MAX_WIDTH),
            fitted_side(height * ratio, PREVIEW_MAX_HEIGHT)};
}

ScreenImage make_preview(const ScreenImage& image) {
    if (image.width == 0 || image.height == 0) return {};
    if (!holds_pixels(image.pixels.size(), image.width, image.height)) return {};
    PreviewBuilder builder(image.width, image.height, fit_preview_size(image.width, image.height));
    const std::size_t row_bytes = std::size_t{image.width} * 4;
    for (std::uint32_t y = 0; y < image.height; ++y) builder.add_row(image.pixels.data() + y * row_bytes);
    return builder.finish();
}

PreviewBuilder::PreviewBuilder(std::uint32_t source_width, std::uint32_t source_height, PreviewSize size)
    : source_width_(source_width),
      source_height_(source_height),
      size_(size),
      columns_(make_spans(source_width, size.width)),
      rows_(make_spans(source_height, size.height)),
      row_sums_(std::size_t{size.width} * 4),
      sums_(std::size_t{size.width} * size.height * 4) {}

void PreviewBuilder::add_row(const std::uint8_t* rgba) {
    if (next_row_ >= source_height_) return;
    const std::uint32_t s = next_row_++;
    shrink_row(rgba, columns_, size_.width, row_sums_.data());
    while (first_open_ < rows_.size() && rows_[first_open_].last < s) ++first_open_;
    // Spans run in order, so first_open_ only moves forward and the loop ends at the first preview
    // row starting below `s`. One source row can feed several: from 5 rows to 2, row 2 ends the
    // first and starts the second.
    for (std::size_t t = first_open_; t < rows_.size() && rows_[t].first <= s; ++t) {
        const Span& span = rows_[t];
        // `first` is tested before `last` because a span of a single row holds its whole weight in
        // first_weight and 0 in last_weight.
        const std::uint64_t weight = s == span.first ? span.first_weight : s == span.last ? span.last_weight
                                                                                          : size_.height;
        std::uint64_t* sums = sums_.data() + t * size_.width * 4;
        for (std::size_t i = 0; i < row_sums_.size(); ++i) sums[i] += weight * row_sums_[i];
    }
}

ScreenImage PreviewBuilder::finish() const {
    if (source_width_ == 0 || next_row_ != source_height_) return {};
    ScreenImage preview{size_.width, size_.height, std::vector<std::uint8_t>(sums_.size())};
    // Weights add up to source_width_ across and source_height_ down, so every preview pixel has
    // this same total.
    const std::uint64_t total_weight = std::uint64_t{source_width_} * source_height_;
    for (std::size_t p = 0; p < sums_.size(); p += 4) {
        const std::uint64_t alpha = sums_[p + 3];
        preview.pixels[p + 3] = static_cast<std::uint8_t>((alpha + total_weight / 2) / total_weight);
        for (std::size_t c = 0; c < 3; ++c) {
            // Dividing by the alpha sum undoes the premultiplying, so transparent pixels do not
            // tint the colour: an opaque red of 200 beside a clear pixel of equal weight stays
            // 200, with alpha 128. Where alpha is 0 there is nothing to divide by, and the colour
            // is set to 0.
            preview.pixels[p + c] = alpha == 0 ? 0 : static_cast<std::uint8_t>((sums_[p + c] + alpha / 2) / alpha);
        }
    }
    return preview;
}

}  // namespace glimtra
