/*
 * Checks how a picture is scaled to a preview that fits a box of 800 x 320 pixels.
 * fit_preview_size picks the size, make_preview averages the source area under each target pixel,
 * and PreviewBuilder does the same from rows handed over one at a time, top to bottom, with a
 * result only after the last. Small hand-made pictures pin down rounding, alpha and column
 * borders; pseudo-random ones are compared with reference_preview, a slow average in doubles that
 * both ways of building a preview must match.
 */
#include "main/screen/preview.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <cstdint>
#include <vector>

namespace glimtra {
namespace {

ScreenImage solid(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g,
                  std::uint8_t b, std::uint8_t a) {
    ScreenImage image{width, height, {}};
    // The count is formed in 64 bits because the product of two 32-bit sides can exceed 32 bits.
    for (std::uint64_t i = 0; i < std::uint64_t{width} * height; ++i) {
        image.pixels.insert(image.pixels.end(), {r, g, b, a});
    }
    return image;
}

TEST(FitPreviewSize, FitsTheBoxKeepingTheAspect) {
    struct Case {
        std::uint32_t width, height, expected_width, expected_height;
    };
    // The scale is the smaller of 800 / width and 320 / height, and each side is then rounded and
    // raised to at least 1. For 200 x 40 that is min(4, 8) = 4, giving 800 x 160. A picture with a
    // zero side still gets a size without one.
    const Case cases[] = {
        {200, 40, 800, 160},     // enlarged
        {4000, 100, 800, 20},    // width bound
        {100, 4000, 8, 320},     // height bound
        {3840, 2160, 569, 320},  // 568.89
        {800, 320, 800, 320},    {1, 1, 320, 320},       {16384, 1, 800, 1},
        {1, 16384, 1, 320},      // 0.0195 rounds to 0, kept at 1
        {2000, 5, 800, 2},       // exactly 2
        {1600, 5, 800, 3},       // 2.5 rounds away from zero
        {0, 100, 1, 320},        {100, 0, 800, 1},       {0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        const PreviewSize size = fit_preview_size(c.width, c.height);
        EXPECT_EQ(size.width, c.expected_width) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.expected_height) << c.width << "x" << c.height;
    }
}

TEST(MakePreview, AveragesTheAreaEachPixelCovers) {
    // 1600 x 640 halves exactly to 800 x 320: each target pixel is the mean of a 2 x 2 block.
    ScreenImage image = solid(1600, 640, 0, 0, 0, 255);
    // Blue adds up to 301, so its mean of 75.25 is not whole and shows the rounding, while red and
    // green divide evenly.
    const std::uint8_t block[4][4] = {{10, 20, 30, 255}, {20, 40, 60, 255}, {30, 60, 90, 255},
                                      {40, 80, 121, 255}};
    for (int i = 0; i < 4; ++i) {
        const std::size_t at = ((i / 2) * 1600 + i % 2) * 4;
        std::copy(block[i], block[i] + 4, image.pixels.begin() + static_cast<std::ptrdiff_t>(at));
    }
    const ScreenImage preview = make_preview(image);
    ASSERT_EQ(preview.width, 800u);
    ASSERT_EQ(preview.height, 320u);
    ASSERT_EQ(preview.pixels.size(), 800u * 320 * 4);
    EXPECT_EQ(std::vector<int>(preview.pixels.begin(), preview.pixels.begin() + 4),
              (std::vector<int>{25, 50, 75, 255}));  // 75.25 rounds down
    // The next target pixel covers source columns 2 and 3, so nothing of the block may leak into
    // it.
    EXPECT_EQ(std::vector<int>(preview.pixels.begin() + 4, preview.pixels.begin() + 8),
              (std::vector<int>{0, 0, 0, 255}));
}

TEST(MakePreview, ShrinksAndEnlargesByWholeColumns) {
    // 2400 x 960 -> 800 x 320, three source columns per target: 0, 90, 255 gives 115.
    ScreenImage image = solid(2400, 960, 0, 0, 0, 255);
    // A row of 2400 is a multiple of 3, so i % 3 is also the column modulo 3 and all rows are
    // alike.
    for (std::size_t i = 0; i < std::size_t{2400} * 960; ++i) {
        const std::uint8_t v = i % 3 == 0 ? 0 : i % 3 == 1 ? 90 : 255;
        image.pixels[i * 4] = v;
    }
    const ScreenImage preview = make_preview(image);
    ASSERT_EQ(preview.width, 800u);
    for (std::size_t x = 0; x < 800; ++x) ASSERT_EQ(preview.pixels[x * 4], 115) << x;

    // 5 x 2 -> 800 x 320: each source column becomes exactly 160 target columns.
    ScreenImage small = solid(5, 2, 0, 0, 0, 255);
    // The columns read 0, 100, 0, 100, 0 in both rows.
    for (std::size_t i = 0; i < 10; ++i) small.pixels[i * 4] = (i % 5) % 2 == 0 ? 0 : 100;
    const ScreenImage big = make_preview(small);
    ASSERT_EQ(big.width, 800u);
    ASSERT_EQ(big.height, 320u);
    EXPECT_EQ(big.pixels[0], 0);
    // Target columns 159 and 160 lie on either side of a source border: the step is sharp, with no
    // blending between neighbours as interpolation would give.
    EXPECT_EQ(big.pixels[159 * 4], 0);
    EXPECT_EQ(big.pixels[160 * 4], 100);
    EXPECT_EQ(big.pixels[319 * 4], 100);
    EXPECT_EQ(big.pixels[(319 * 800 + 799) * 4], 0);
}

TEST(MakePreview, WeightsColourByAlpha) {
    // A transparent red pixel next to an opaque blue one: the colour is blue, alpha the mean.
    ScreenImage image{1600, 640, std::vector<std::uint8_t>(std::size_t{1600} * 640 * 4, 0)};
    const std::uint8_t row0[8] = {255, 0, 0, 0, 0, 0, 200, 255};
    std::copy(row0, row0 + 8, image.pixels.begin());
    // The pair is repeated in the second row because a target pixel covers a 2 x 2 block.
    std::copy(row0, row0 + 8, image.pixels.begin() + 1600 * 4);
    const ScreenImage preview = make_preview(image);
    ASSERT_EQ(preview.width, 800u);
    // Red has weight 0, so blue stays 200 where a plain mean would give 100. Alpha is (0 + 255 + 0
    // + 255) / 4 = 127.5, rounded up.
    EXPECT_EQ(std::vector<int>(preview.pixels.begin(), preview.pixels.begin() + 4),
              (std::vector<int>{0, 0, 200, 128}));
    // Fully transparent areas stay fully transparent.
    EXPECT_EQ(std::vector<int>(preview.pixels.begin() + 4, preview.pixels.begin() + 8),
              (std::vector<int>{0, 0, 0, 0}));
}

// Straightforward area average in double precision, one target pixel at a time.
std::vector<double> reference_preview(const ScreenImage& image, std::uint32_t dst_w,
                                      std::uint32_t dst_h) {
    // Source pixels per target pixel along each axis; below 1 when enlarging. The two can differ
    // slightly because the target sides are rounded.
    const double sx = double(image.width) / dst_w, sy = double(image.height) / dst_h;
    std::vector<double> out;
    for (std::uint32_t y = 0; y < dst_h; ++y) {
        for (std::uint32_t x = 0; x < dst_w; ++x) {
            double sum[4] = {0, 0, 0, 0};
            // Rounding error can put the last edge just above the image height, where ceil would
            // add a row past the buffer; min prevents that.
            const auto v_end = std::min<std::uint32_t>(image.height, std::uint32_t(std::ceil((y + 1) * sy)));
            for (auto v = std::uint32_t(y * sy); v < v_end; ++v) {
                // The part of source row v inside the target row. With 567 rows into 320, sy is
                // 1.771875 and target row 1 spans 1.771875 to 3.54375, so rows 1, 2 and 3 count
                // 0.228125, 1 and 0.54375.
                const double h = std::min(v + 1.0, (y + 1) * sy) - std::max(double(v), y * sy);
                if (h <= 0) continue;
                const auto u_end = std::min<std::uint32_t>(image.width, std::uint32_t(std::ceil((x + 1) * sx)));
                for (auto u = std::uint32_t(x * sx); u < u_end; ++u) {
                    const double w = std::min(u + 1.0, (x + 1) * sx) - std::max(double(u), x * sx);
                    if (w <= 0) continue;
                    const std::uint8_t* p = &image.pixels[(std::size_t{v} * image.width + u) * 4];
                    for (int c = 0; c < 3; ++c) sum[c] += w * h * p[c] * p[3];
                    sum[3] += w * h * p[3];
                }
            }
            // Dividing by the summed alpha takes the weighting out again; with no alpha at all the
            // colour is 0 instead of 0 / 0.
            for (int c = 0; c < 3; ++c) out.push_back(sum[3] > 0 ? sum[c] / sum[3] : 0);
            out.push_back(sum[3] / (sx * sy));
        }
    }
    return out;
}

TEST(MakePreview, MatchesAPlainAreaAverage) {
    struct Case {
        std::uint32_t width, height;
        bool opaque;
    };
    // Shrinking and enlarging, with and without transparency (they take different paths).
    const Case cases[] = {{1234, 567, true}, {1234, 567, false}, {37, 23, true}, {37, 23, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.opaque ? " opaque" : " translucent"));
        ScreenImage image{c.width, c.height, std::vector<std::uint8_t>(std::size_t{c.width} * c.height * 4)};
        std::uint32_t seed = 5;
        for (std::size_t i = 0; i < image.pixels.size(); ++i) {
            // Unsigned arithmetic wraps, which is well defined, and the seed restarts for each
            // case, so every run sees the same bytes. The top byte is taken because the low bits
            // of such a generator repeat soonest.
            seed = seed * 1664525u + 1013904223u;
            image.pixels[i] = static_cast<std::uint8_t>(seed >> 24);
            if (c.opaque && i % 4 == 3) image.pixels[i] = 255;
        }
        const ScreenImage preview = make_preview(image);
        const PreviewSize size = fit_preview_size(c.width, c.height);
        ASSERT_EQ(preview.width, size.width);
        ASSERT_EQ(preview.height, size.height);
        const std::vector<double> expected = reference_preview(image, size.width, size.height);
        ASSERT_EQ(preview.pixels.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // Rounding to a byte may move a value by 0.5; the other 0.01 allows for differences in
            // arithmetic.
            ASSERT_NEAR(preview.pixels[i], expected[i], 0.51) << "byte " << i;
        }

        // The same preview built row by row, as a picture too large to hold is decoded.
        PreviewBuilder builder(c.width, c.height, size);
        for (std::uint32_t y = 0; y < c.height; ++y) {
            // An early finish must give no pixels and also leave the builder able to take the
            // remaining rows, since it is called before each one.
            EXPECT_TRUE(builder.finish().pixels.empty()) << "finished before all rows came";
            builder.add_row(image.pixels.data() + std::size_t{y} * c.width * 4);
        }
        const ScreenImage streamed = builder.finish();
        ASSERT_EQ(streamed.width, size.width);
        ASSERT_EQ(streamed.height, size.height);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // Compared with the reference, not with make_preview's bytes, so the two previews may
            // differ by one level where a value lies near a half.
            ASSERT_NEAR(streamed.pixels[i], expected[i], 0.51) << "streamed byte " << i;
        }
    }
}

TEST(MakePreview, KeepsTheAspectOfLargeAndLopsidedPictures) {
    struct Case {
        std::uint32_t width, height, expected_width, expected_height;
    };
    const Case cases[] = {{4000, 100, 800, 20}, {100, 4000, 8, 320}, {16384, 3, 800, 1},
                          {7, 13, 172, 320}};
    for (const Case& c : cases) {
        const ScreenImage preview = make_preview(solid(c.width, c.height, 9, 99, 199, 255));
        EXPECT_EQ(preview.width, c.expected_width);
        EXPECT_EQ(preview.height, c.expected_height);
        ASSERT_EQ(preview.pixels.size(), std::size_t{c.expected_width} * c.expected_height * 4);
        // A flat picture must stay exactly flat: weights that did not add up to the covered area
        // would shift 99 or 255.
        for (std::size_t i = 0; i < preview.pixels.size(); i += 4) {
            ASSERT_EQ(preview.pixels[i + 1], 99) << c.width << "x" << c.height;
            ASSERT_EQ(preview.pixels[i + 3], 255) << c.width << "x" << c.height;
        }
    }
}

TEST(MakePreview, GivesAnEmptyImageForNoPixelsOrAShortBuffer) {
    EXPECT_TRUE(make_preview(ScreenImage{}).pixels.empty());
    EXPECT_EQ(make_preview(ScreenImage{0, 100, {}}).width, 0u);
    EXPECT_EQ(make_preview(ScreenImage{100, 0, {}}).height, 0u);
    ScreenImage short_buffer = solid(10, 10, 1, 2, 3, 4);
    short_buffer.pixels.pop_back();
    EXPECT_TRUE(make_preview(short_buffer).pixels.empty());
    // Extra bytes after the last row are ignored.
    ScreenImage long_buffer = solid(10, 10, 1, 2, 3, 255);
    // If the stray bytes were read as pixels, their 77 could pull the last alpha below 255.
    long_buffer.pixels.resize(long_buffer.pixels.size() + 17, 77);
    const ScreenImage preview = make_preview(long_buffer);
    ASSERT_EQ(preview.width, 320u);
    EXPECT_EQ(preview.pixels.back(), 255);
}

TEST(MakePreview, ShrinksAScreenSizedPictureQuickly) {
    // Not a timing assertion: a generous bound that only an accidental quadratic loop breaks.
    ScreenImage image{3840, 2160, std::vector<std::uint8_t>(std::size_t{3840} * 2160 * 4)};
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // The alpha bytes vary too, so this times the path for translucent pictures.
        image.pixels[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    }
    // Started after the picture is filled, so that only make_preview is measured.
    const auto start = std::chrono::steady_clock::now();
    const ScreenImage preview = make_preview(image);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(preview.width, 569u);
    EXPECT_EQ(preview.height, 320u);
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

}  // namespace
}  // namespace glimtra
