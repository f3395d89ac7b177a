/*
 * Checks three functions against hand-worked results: to_engine_pixels turns RGBA bytes into
 * opaque BGRA over white, prepare_variant scales a picture, optionally reduces it to black and
 * white and sets it in a border, and score_text rates a string by its words. Pictures come from
 * solid or are written out as bytes, and results are read back through pixel_at. The border takes
 * 24 pixels on every side, so a prepared picture starts at (24, 24) and each dimension grows by
 * 48. The tests share no state and can run in any order.
 */
#include "main/screen/image_preparation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace glimtra {
namespace {

// Repeats one four-byte pixel over the whole picture. The product is taken in 64 bits, because two
// 32-bit sides could wrap and leave too few pixels.
ScreenImage solid(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba) {
    ScreenImage image{width, height, {}};
    for (std::uint64_t i = 0; i < std::uint64_t{width} * height; ++i) {
        image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
    }
    return image;
}

// Pixels lie row by row, four bytes each, so (24, 1) in a 52-wide picture starts at byte (52 + 24)
// * 4 = 304. Nothing checks the range here; the caller must know that the coordinates fit.
std::vector<std::uint8_t> pixel_at(const ScreenImage& image, std::uint32_t x, std::uint32_t y) {
    const auto* p = &image.pixels[(std::size_t{y} * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(ToEnginePixels, CompositesOverWhiteAsOpaqueBgra) {
    const std::vector<std::uint8_t> rgba{10, 20, 30, 255,   0, 0, 0, 128,   200, 100, 50, 0,
                                         100, 150, 200, 64, 7, 8};
    // The values agree with (c * a + 255 * (255 - a)) / 255 rounded down: green 150 at alpha 64
    // gives 58305 / 255 = 228.6, stored as 228. The two bytes after the last whole pixel pass
    // through unchanged.
    const std::vector<std::uint8_t> expected{30, 20, 10, 255,  127, 127, 127, 255,  255, 255, 255, 255,
                                             241, 228, 216, 255, 7, 8};
    EXPECT_EQ(to_engine_pixels(rgba), expected);
    EXPECT_TRUE(to_engine_pixels({}).empty());
}

TEST(PrepareVariant, SizeFollowsLimitScaleAndBorder) {
    // max_dimension bounds the output with its border, so 548 leaves 500 for the picture: 1000 x
    // 500 becomes 500 x 250, then 548 x 298.
    struct Case {
        std::uint32_t width, height, max_dimension, out_width, out_height;
    };
    // Where the limit is loose, the longer side goes to 1950 unless that needs more than a
    // threefold enlargement. The other side is rounded down: 1080 * 1950 / 1920 = 1096.875 gives
    // 1096, and 1144 with the border.
    const Case cases[] = {
        {100, 50, 10000, 348, 198},     // enlarged three times
        {4000, 1000, 10000, 1998, 535}, // reduced to 1950 x 487
        {3000, 100, 10000, 1997, 113},  // single precision gives 1949 x 65
        {1920, 1080, 10000, 1998, 1144},
        {1000, 500, 548, 548, 298},     // limit from the engine's maximum
        {100, 50, 47, 49, 49},          // no room at all: one pixel
        {100, 50, 0, 49, 49},
        {1, 1000, 10000, 49, 1998},     // the narrow side never drops below one pixel
    };
    for (const auto& c : cases) {
        const ScreenImage out = prepare_variant(solid(c.width, c.height, {9, 9, 9, 255}), c.max_dimension,
                                                std::nullopt);
        EXPECT_EQ(out.width, c.out_width) << c.width << "x" << c.height << " M=" << c.max_dimension;
        EXPECT_EQ(out.height, c.out_height) << c.width << "x" << c.height << " M=" << c.max_dimension;
        EXPECT_EQ(out.pixels.size(), std::size_t{out.width} * out.height * 4);
    }
}

TEST(PrepareVariant, SameSizeIsCopiedInsideTheBorder) {
    ScreenImage image{1950, 3, {}};
    for (std::size_t i = 0; i < std::size_t{1950} * 3; ++i) {
        // The casts wrap modulo 256 and the channels change at different rates, so a copy shifted
        // by a column or a row would not match.
        image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i / 3),
                                                 static_cast<std::uint8_t>(i * 13 + 1), 255});
    }
    const ScreenImage out = prepare_variant(image, 10000, std::nullopt);
    // Assertions, not expectations: with a smaller output the loop below would index outside the
    // buffer. The long side is already 1950, so the scale is 1 and every byte must survive.
    ASSERT_EQ(out.width, 1998u);
    ASSERT_EQ(out.height, 51u);
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 1950; ++x) {
            ASSERT_EQ(pixel_at(out, x + 24, y + 24), pixel_at(image, x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(pixel_at(out, 0, 0), (std::vector<std::uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(pixel_at(out, 1997, 50), (std::vector<std::uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(pixel_at(out, 23, 30), (std::vector<std::uint8_t>{0, 0, 0, 255}));
}

TEST(PrepareVariant, ResamplingKeepsFlatColourAndClampsOvershoot) {
    const ScreenImage flat = prepare_variant(solid(7, 5, {200, 100, 50, 255}), 10000, std::nullopt);
    ASSERT_EQ(flat.width, 7u * 3 + 48);
    // The loops reach the outermost picture pixels, where the filter needs samples from beyond the
    // edge; the black border must not be mixed in there.
    for (std::uint32_t y = 24; y < 24 + 15; ++y) {
        for (std::uint32_t x = 24; x < 24 + 21; ++x) {
            ASSERT_EQ(pixel_at(flat, x, y), (std::vector<std::uint8_t>{200, 100, 50, 255})) << x << "," << y;
        }
    }

    // A hard black-to-white edge: Catmull-Rom undershoots below 0 and overshoots above 255
    // next to it; both must clamp instead of wrapping around.
    const ScreenImage edge{2, 1, {0, 0, 0, 255, 255, 255, 255, 255}};
    const ScreenImage out = prepare_variant(edge, 10000, std::nullopt);
    ASSERT_EQ(out.width, 6u + 48);
    ASSERT_EQ(out.height, 3u + 48);
    for (std::uint32_t y = 24; y < 27; ++y) {
        EXPECT_EQ(pixel_at(out, 24, y), (std::vector<std::uint8_t>{0, 0, 0, 255}));
        EXPECT_EQ(pixel_at(out, 25, y), (std::vector<std::uint8_t>{0, 0, 0, 255}));
        EXPECT_EQ(pixel_at(out, 28, y), (std::vector<std::uint8_t>{255, 255, 255, 255}));
        EXPECT_EQ(pixel_at(out, 29, y), (std::vector<std::uint8_t>{255, 255, 255, 255}));
        // The six output columns are 24 to 29. This one lies in the transition, so any value
        // strictly between the ends will do, which leaves room for the filter's rounding.
        const auto middle = pixel_at(out, 26, y);
        EXPECT_GT(middle[0], 0);
        EXPECT_LT(middle[0], 255);
    }
}

TEST(PrepareVariant, ThresholdTurnsDarkWhiteAndLightBlack) {
    // Grey 159 and 160 either side of threshold 160, a light but transparent pixel, and pure
    // blue (luma 29).
    const ScreenImage image{4, 1, {159, 159, 159, 255, 160, 160, 160, 255, 250, 250, 250, 0, 0, 0, 255, 255}};
    const std::vector<std::uint8_t> white{255, 255, 255, 255}, black{0, 0, 0, 255};
    for (const std::uint8_t threshold : {std::uint8_t{160}, std::uint8_t{215}}) {
        // The limit leaves exactly four pixels for the picture, so it keeps its size and no
        // resampling blends neighbours before the threshold applies.
        const ScreenImage out = prepare_variant(image, 4 + 48, threshold);
        ASSERT_EQ(out.width, 52u);
        EXPECT_EQ(pixel_at(out, 0, 0), white) << "canvas";
        EXPECT_EQ(pixel_at(out, 24, 24), white);
        // Equality counts as light: 160 turns black at threshold 160, but white at 215.
        EXPECT_EQ(pixel_at(out, 25, 24), threshold == 160 ? black : white);
        EXPECT_EQ(pixel_at(out, 26, 24), black) << "alpha is ignored";
        EXPECT_EQ(pixel_at(out, 27, 24), white);
    }
}

TEST(PrepareVariant, TransparencyDarkensWhereEnginePixelsLighten) {
    const ScreenImage image{3, 1, {100, 100, 100, 128, 200, 10, 30, 0, 40, 50, 60, 255}};
    const ScreenImage prepared = prepare_variant(image, 3 + 48, std::nullopt);
    // Over black, 100 * 128 / 255 = 50.2 is stored as 50. Over white, the same pixel gives (12800
    // + 32385) / 255 = 177.2, hence the 177 expected from to_engine_pixels below.
    EXPECT_EQ(pixel_at(prepared, 24, 24), (std::vector<std::uint8_t>{50, 50, 50, 255}));
    EXPECT_EQ(pixel_at(prepared, 25, 24), (std::vector<std::uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(pixel_at(prepared, 26, 24), (std::vector<std::uint8_t>{40, 50, 60, 255}));

    const auto engine = to_engine_pixels(image.pixels);
    EXPECT_EQ(std::vector<std::uint8_t>(engine.begin(), engine.begin() + 8),
              (std::vector<std::uint8_t>{177, 177, 177, 255, 255, 255, 255, 255}));
}

TEST(PrepareVariant, MalformedPicturesGiveTheBareCanvas) {
    // A buffer far shorter than the stated size must not be read or drive a huge allocation.
    const ScreenImage lying{4000000000u, 4000000000u, {1, 2, 3, 4}};
    const ScreenImage out = prepare_variant(lying, 10000, std::uint8_t{160});
    // A range, because single-precision scaling may land on 1949 or 1950 before the border is
    // added.
    EXPECT_GE(out.width, 1997u);
    EXPECT_LE(out.width, 1998u);
    EXPECT_EQ(out.height, out.width);
    EXPECT_EQ(pixel_at(out, 1000, 1000), (std::vector<std::uint8_t>{255, 255, 255, 255}));

    const ScreenImage empty = prepare_variant(ScreenImage{}, 10000, std::nullopt);
    // A picture without pixels still takes up one, so each side is 1 + 48, and that one keeps the
    // canvas colour.
    EXPECT_EQ(empty.width, 49u);
    EXPECT_EQ(empty.height, 49u);
    EXPECT_EQ(pixel_at(empty, 24, 24), (std::vector<std::uint8_t>{0, 0, 0, 255}));
}

TEST(ScoreText, RewardsWordsAndPunishesLetterDigitLetter) {
    struct Case {
        std::string text;
        std::int64_t score;
    };
    // A word with at least two letters adds 10, and each letter-digit-letter run takes off 40.
    // "H3LL0 W0RLD" has two words and the runs H3L and W0R: 20 - 80 = -60. Some literals are split
    // because a hex escape would otherwise swallow a following b or e as another digit.
    const Case cases[] = {
        {"Hello world", 20},
        {"H3LL0 W0RLD", -60},
        {"a1b2c", -70},
        {"a b 1 c 2", 0},
        {"", 0},
        {" \t\n ", 0},
        {"caf\xC3\xA9", 10},                          // é is a letter
        {"x9", 0},                                     // one letter and a digit
        {"  Hello\n\n\tworld  ", 20},                  // runs of white space
        {"a\xE2\x80\x83" "b1c d", -30},                // em space separates words; b1c confuses
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xCE\xB1\xCE\xB2", 20},  // Привет αβ
        {"\xE6\x97\xA5\xE6\x9C\xAC", 10},              // 日本
        {"i\xC4\x9F" "ne \xC5\x9F" "ey", 20},          // iğne şey
        {"a1 b", 0},                                   // the run needs a letter after the digit
        {"a1a1a", -70},                                // overlapping runs count separately
        {"a\xC2\xB2" "b", 10},                         // superscript two is no ASCII digit
        {"ab\xFF" "cd", 10},                           // an invalid byte is one non-letter
        {"a1\xC3" "b", 10},                            // a cut sequence breaks the run
    };
    for (const auto& c : cases) EXPECT_EQ(score_text(c.text), c.score) << c.text;
}

}  // namespace
}  // namespace glimtra
