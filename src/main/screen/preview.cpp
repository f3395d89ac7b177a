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
    if (!(rounded >= 1.0)) return 1;
    if (rounded >= static_cast<double>(box)) return box;
    return static_cast<std::uint32_t>(rounded);
}

using preview_detail::Span;

std::vector<Span> make_spans(std::uint64_t source_len, std::uint64_t target_len) {
    std::vector<Span> spans(target_len);
    for (std::uint64_t t = 0; t < target_len; ++t) {
        const std::uint64_t start = t * source_len;
        const std::uint64_t end = start + source_len;
        Span& span = spans[t];
        span.first = static_cast<std::uint32_t>(start / target_len);
        span.last = static_cast<std::uint32_t>((end - 1) / target_len);
        if (span.first == span.last) {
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
    constexpr std::size_t SAFE_RUN_32 = std::numeric_limits<std::uint32_t>::max() / (255u * 255u);
    for (const Span& span : columns) {
        out[0] = out[1] = out[2] = out[3] = 0;
        add_pixel(row + std::size_t{4} * span.first, span.first_weight, out);
        if (span.last != span.first) {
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
    if (width == 0 && height == 0) return {1, 1};
    const double ratio = std::min(static_cast<double>(PREVIEW_MAX_WIDTH) / width,
                                  static_cast<double>(PREVIEW_MAX_HEIGHT) / height);
    return {fitted_side(width * ratio, PREVIEW_MAX_WIDTH),
            fitted_side(height * ratio, PREVIEW_MAX_HEIGHT)};
}

ScreenImage make_preview(const ScreenImage& image) {
    const std::uint64_t src_w = image.width;
    const std::uint64_t src_h = image.height;
    if (src_w == 0 || src_h == 0) return {};
    if (!holds_pixels(image.pixels.size(), image.width, image.height)) return {};

    const PreviewSize size = fit_preview_size(image.width, image.height);
    const std::uint64_t dst_w = size.width;
    const std::uint64_t dst_h = size.height;
    const std::vector<Span> columns = make_spans(src_w, dst_w);
    const std::vector<Span> rows = make_spans(src_h, dst_h);

    ScreenImage preview;
    preview.width = size.width;
    preview.height = size.height;
    preview.pixels.resize(dst_w * dst_h * 4);

    const std::uint64_t total_weight = src_w * src_h;
    const std::uint64_t row_bytes = src_w * 4;
    const std::uint8_t* source = image.pixels.data();
    auto source_row = [&](std::uint64_t s) { return source + s * row_bytes; };

    // Opaque rows (nearly every screenshot) take a fast path: rows are summed byte by byte
    // first, columns afterwards, and no alpha weighting is needed. Its 32-bit sums hold
    // 255 * src_h.
    const bool fast_path_fits = src_h < (std::uint64_t{1} << 24);
    std::vector<std::int8_t> row_opaque(src_h, -1);
    auto is_opaque = [&](std::uint64_t s) {
        if (row_opaque[s] < 0) {
            const std::uint8_t* row = source_row(s);
            std::uint8_t all = 255;
            for (std::uint64_t x = 0; x < src_w; ++x) all &= row[x * 4 + 3];
            row_opaque[s] = all == 255 ? 1 : 0;
        }
        return row_opaque[s] == 1;
    };
    std::vector<std::uint32_t> inner_sums, edge_sums;

    std::vector<std::uint64_t> row_sums(dst_w * 4);
    std::vector<std::uint64_t> sums(dst_w * 4);
    std::uint64_t cached_row = std::numeric_limits<std::uint64_t>::max();

    for (std::uint64_t y = 0; y < dst_h; ++y) {
        const Span& span = rows[y];
        std::uint8_t* out = preview.pixels.data() + y * dst_w * 4;
        auto row_weight = [&](std::uint64_t s) {
            return s == span.first ? span.first_weight : s == span.last ? span.last_weight : dst_h;
        };

        bool opaque = fast_path_fits;
        for (std::uint64_t s = span.first; opaque && s <= span.last; ++s) opaque = is_opaque(s);
        if (opaque) {
            inner_sums.assign(row_bytes, 0);
            edge_sums.assign(row_bytes, 0);
            for (std::uint64_t s = span.first; s <= span.last; ++s) {
                const std::uint8_t* row = source_row(s);
                if (s != span.first && s != span.last) {
                    for (std::uint64_t i = 0; i < row_bytes; ++i) inner_sums[i] += row[i];
                } else {
                    const auto weight = static_cast<std::uint32_t>(row_weight(s));
                    for (std::uint64_t i = 0; i < row_bytes; ++i) edge_sums[i] += weight * row[i];
                }
            }
            // Every sum is now at most 255 * src_h, still within 32 bits.
            for (std::uint64_t i = 0; i < row_bytes; ++i) {
                edge_sums[i] += static_cast<std::uint32_t>(dst_h) * inner_sums[i];
            }
            for (const Span& column : columns) {
                std::uint64_t sum[4] = {0, 0, 0, 0};
                const std::uint32_t* first = edge_sums.data() + column.first * 4;
                for (int c = 0; c < 4; ++c) sum[c] = column.first_weight * first[c];
                if (column.last != column.first) {
                    std::uint64_t run[4] = {0, 0, 0, 0};
                    for (std::uint64_t x = column.first + 1; x < column.last; ++x) {
                        const std::uint32_t* pixel = edge_sums.data() + x * 4;
                        for (int c = 0; c < 4; ++c) run[c] += pixel[c];
                    }
                    const std::uint32_t* last = edge_sums.data() + column.last * 4;
                    for (int c = 0; c < 4; ++c) {
                        sum[c] += dst_w * run[c] + column.last_weight * last[c];
                    }
                }
                for (int c = 0; c < 4; ++c) {
                    out[c] = static_cast<std::uint8_t>((sum[c] + total_weight / 2) / total_weight);
                }
                out += 4;
            }
            continue;
        }

        std::fill(sums.begin(), sums.end(), 0);
        for (std::uint64_t s = span.first; s <= span.last; ++s) {
            if (s != cached_row) {
                shrink_row(source_row(s), columns, dst_w, row_sums.data());
                cached_row = s;
            }
            const std::uint64_t weight = row_weight(s);
            for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += weight * row_sums[i];
        }
        for (std::uint64_t x = 0; x < dst_w; ++x, out += 4) {
            const std::uint64_t* sum = sums.data() + x * 4;
            const std::uint64_t alpha = sum[3];
            out[3] = static_cast<std::uint8_t>((alpha + total_weight / 2) / total_weight);
            for (int c = 0; c < 3; ++c) {
                out[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>((sum[c] + alpha / 2) / alpha);
            }
        }
    }
    return preview;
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
    for (std::size_t t = first_open_; t < rows_.size() && rows_[t].first <= s; ++t) {
        const Span& span = rows_[t];
        const std::uint64_t weight = s == span.first ? span.first_weight : s == span.last ? span.last_weight
                                                                                          : size_.height;
        std::uint64_t* sums = sums_.data() + t * size_.width * 4;
        for (std::size_t i = 0; i < row_sums_.size(); ++i) sums[i] += weight * row_sums_[i];
    }
}

ScreenImage PreviewBuilder::finish() const {
    if (source_width_ == 0 || next_row_ != source_height_) return {};
    ScreenImage preview{size_.width, size_.height, std::vector<std::uint8_t>(sums_.size())};
    const std::uint64_t total_weight = std::uint64_t{source_width_} * source_height_;
    for (std::size_t p = 0; p < sums_.size(); p += 4) {
        const std::uint64_t alpha = sums_[p + 3];
        preview.pixels[p + 3] = static_cast<std::uint8_t>((alpha + total_weight / 2) / total_weight);
        for (std::size_t c = 0; c < 3; ++c) {
            preview.pixels[p + c] = alpha == 0 ? 0 : static_cast<std::uint8_t>((sums_[p + c] + alpha / 2) / alpha);
        }
    }
    return preview;
}

}  // namespace glimtra
