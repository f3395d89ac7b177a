#include "platform/reading_recipe.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace glimtra::recipe {
namespace {

// A ground of one grey with a few thin "strokes" of another: text covers the smaller part.
GreyImage strokes(std::uint8_t ground, std::uint8_t ink, std::uint32_t width = 40, std::uint32_t height = 12) {
    GreyImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height, ground)};
    for (std::uint32_t y = 3; y < 9; ++y) {
        for (std::uint32_t x = 4; x < width - 4; x += 5) image.pixels[y * width + x] = ink;
    }
    return image;
}

TEST(ReadingRecipe, PolarityFollowsTheSmallerClass) {
    struct Case {
        const char* name;
        GreyImage image;
        bool light_on_dark;
    };
    const Case cases[] = {
        {"white text on black", strokes(0, 255), true},
        {"pale text on a dark panel", strokes(40, 200), true},
        {"black text on white", strokes(255, 0), false},
        {"dark text on a light panel", strokes(230, 60), false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_light_on_dark(c.image), c.light_on_dark) << c.name;

    // Otsu's threshold separates the two greys.
    const GreyImage two = strokes(40, 200);
    const std::uint8_t t = otsu_threshold(two);
    EXPECT_GE(t, 40);
    EXPECT_LT(t, 200);
}

TEST(ReadingRecipe, GreyByLumaAndContrast) {
    const std::vector<std::uint8_t> bgra = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 9, 9, 9, 255};
    const GreyImage grey = grey_from_bgra(bgra.data(), 4, 1);
    EXPECT_EQ(grey.pixels, (std::vector<std::uint8_t>{76, 149, 29, 9}));  // red, green, blue, grey
    EXPECT_TRUE(has_contrast(grey));
    EXPECT_FALSE(has_contrast(GreyImage{3, 1, {100, 110, 123}}));
    EXPECT_FALSE(has_contrast(GreyImage{}));
}

TEST(ReadingRecipe, EnlargingKeepsFlatAreasAndEdges) {
    GreyImage image{4, 2, {10, 10, 200, 200, 10, 10, 200, 200}};
    const GreyImage big = enlarge_twice(image);
    ASSERT_EQ(big.width, 8u);
    ASSERT_EQ(big.height, 4u);
    for (std::uint32_t y = 0; y < 4; ++y) {
        EXPECT_EQ(big.pixels[y * 8], 10);
        EXPECT_EQ(big.pixels[y * 8 + 7], 200);
        EXPECT_LT(big.pixels[y * 8 + 3], big.pixels[y * 8 + 4]);  // the edge stays where it was
    }
}

TEST(ReadingRecipe, FlatteningKeepsStrokesAndDropsTheGround) {
    // Dark strokes on a ground that brightens from left to right: the strokes stay dark, the
    // ground becomes white whatever its grey.
    GreyImage image = strokes(0, 0, 60, 20);
    for (std::uint32_t y = 0; y < 20; ++y) {
        for (std::uint32_t x = 0; x < 60; ++x) {
            auto& v = image.pixels[y * 60 + x];
            v = (y >= 3 && y < 9 && x >= 4 && x < 56 && (x - 4) % 5 == 0) ? static_cast<std::uint8_t>(x) : static_cast<std::uint8_t>(120 + 2 * x);
        }
    }
    const GreyImage flat = flatten_background(image);
    EXPECT_GE(flat.pixels[15 * 60 + 2], 250);
    EXPECT_GE(flat.pixels[15 * 60 + 50], 250);
    EXPECT_LT(flat.pixels[5 * 60 + 9], 140);
    EXPECT_LT(flat.pixels[5 * 60 + 49], 140);
}

TEST(ReadingRecipe, OutlinedLettersAreFilledPlainStrokesAreNot) {
    // A light ground of two greys; a 2 x 8 white bar inside a 1-pixel black outline (an outlined
    // "l"), and a plain black stroke of 1 x 8 that encloses nothing.
    constexpr std::uint32_t W = 30, H = 16;
    GreyImage image{W, H, std::vector<std::uint8_t>(W * H)};
    for (std::uint32_t i = 0; i < W * H; ++i) image.pixels[i] = (i / 3) % 2 ? 200 : 230;
    const auto at = [&](std::uint32_t x, std::uint32_t y) -> std::uint8_t& { return image.pixels[y * W + x]; };
    for (std::uint32_t y = 3; y <= 12; ++y) {
        for (std::uint32_t x = 9; x <= 12; ++x) at(x, y) = 10;
    }
    for (std::uint32_t y = 4; y <= 11; ++y) at(10, y) = at(11, y) = 255;
    for (std::uint32_t y = 4; y <= 11; ++y) at(20, y) = 10;

    const OutlineFill fill = fill_outlined(image);
    EXPECT_NEAR(fill.enclosed_share, 16.0 / 32, 1e-9);  // the bar over the outline and the stroke
    for (std::uint32_t y = 0; y < H; ++y) {
        for (std::uint32_t x = 0; x < W; ++x) {
            const bool bar = (x == 10 || x == 11) && y >= 4 && y <= 11;
            EXPECT_EQ(fill.picture.pixels[y * W + x], bar ? 0 : 255) << x << ", " << y;
        }
    }
    EXPECT_EQ(fill_outlined(strokes(255, 0)).enclosed_share, 0);

    // A winding passage from the top edge, down, up and down again, is reached from the edge all
    // the way; only the closed cell at the right is enclosed.
    const char* maze[] = {
        "#.#######",
        "#.#...###",
        "#.#.#.#.#",
        "#...#.###",
        "#########",
    };
    GreyImage winding{9, 5, {}};
    for (const char* row : maze) {
        for (const char* c = row; *c; ++c) winding.pixels.push_back(*c == '#' ? 0 : 250);
    }
    const OutlineFill cell = fill_outlined(winding);
    for (std::uint32_t i = 0; i < 45; ++i) EXPECT_EQ(cell.picture.pixels[i], i == 2 * 9 + 7 ? 0 : 255) << i;
}

TEST(ReadingRecipe, GroundSpreadAndClipping) {
    // Dark text (20) on a ground (130) with a drop shadow lighter than the ground (240).
    GreyImage shadowed = strokes(130, 20, 40, 12);
    for (std::uint32_t y = 4; y < 10; ++y) {
        for (std::uint32_t x = 5; x < 36; x += 5) shadowed.pixels[y * 40 + x] = 240;
    }
    EXPECT_GT(ground_spread(shadowed), BUSY_GROUND_SPREAD);
    clip_to_ground(shadowed);
    EXPECT_EQ(shadowed.pixels[0], 255);           // the ground is white
    EXPECT_EQ(shadowed.pixels[5 * 40 + 5], 255);  // so is the shadow
    EXPECT_EQ(shadowed.pixels[5 * 40 + 4], 20 * 255 / 130);

    EXPECT_EQ(ground_spread(strokes(230, 60)), 0);  // a plain panel
}

TEST(ReadingRecipe, ReadingPictureIsDarkTextOnWhiteTwiceTheSize) {
    struct Case {
        const char* name;
        GreyImage image;
    };
    GreyImage outlined = strokes(0, 0, 40, 12);  // white bars in black outlines on a light ground
    for (std::uint32_t y = 0; y < 12; ++y) {
        for (std::uint32_t x = 0; x < 40; ++x) {
            const bool ring = y >= 2 && y <= 9 && x >= 3 && x < 36 && (x - 3) % 6 < 4;
            const bool inside = ring && y >= 3 && y <= 8 && ((x - 3) % 6 == 1 || (x - 3) % 6 == 2);
            outlined.pixels[y * 40 + x] = inside ? 250 : ring ? 5 : static_cast<std::uint8_t>(190 + x % 3 * 20);
        }
    }
    const Case cases[] = {
        {"white text on black", strokes(0, 255)},
        {"dark text on a light panel", strokes(230, 60)},
        {"outlined white text", outlined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GreyImage picture = reading_picture(c.image);
        ASSERT_EQ(picture.width, 2 * c.image.width);
        ASSERT_EQ(picture.height, 2 * c.image.height);
        EXPECT_EQ(picture.pixels[0], 255);  // the corner is ground
        const auto darkest = *std::min_element(picture.pixels.begin(), picture.pixels.end());
        EXPECT_LT(darkest, 128);
    }
    // The outlined letters are what stays dark, not their outlines.
    const GreyImage filled = reading_picture(outlined);
    EXPECT_LT(filled.pixels[(2 * 5 + 1) * 80 + 2 * 4 + 1], 60);   // inside the first bar
    EXPECT_GT(filled.pixels[(2 * 5 + 1) * 80 + 2 * 3 + 0], 200);  // its outline
}

TEST(ReadingRecipe, UnsureFragmentsAreDroppedUnsureWordsKept) {
    const std::vector<RecognizedWord> words = {
        {"[Kaya]:", 91, true}, {"fl|", 20, false}, {"firstiline", 30, false}, {"here", 96, false},
        {"FY", 31, true},  // a line of junk only
        {"see", 88, true}, {"u", 90, false}, {"--", 95, false},
    };
    EXPECT_EQ(keep_confident_words(words, 50), (std::vector<std::string>{"[Kaya]: firstiline here", "see u"}));

    EXPECT_TRUE(keep_confident_words({{"P|", 12, true}, {"_", 30, false}, {"ça", 29, false}}).empty());
    EXPECT_EQ(keep_confident_words({{"çaç", 12, true}}), std::vector<std::string>{"çaç"});
    EXPECT_TRUE(keep_confident_words({}).empty());
}

}  // namespace
}  // namespace glimtra::recipe
