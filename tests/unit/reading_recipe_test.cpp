#include "platform/reading_recipe.hpp"

#include <gtest/gtest.h>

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

TEST(ReadingRecipe, UnsureFragmentsAreDroppedUnsureWordsKept) {
    const std::vector<RecognizedWord> words = {
        {"[Kaya]:", 91, true}, {"fl|", 20, false}, {"firstiline", 30, false}, {"here", 96, false},
        {"FY", 31, true},  // a line of junk only
        {"see", 88, true}, {"u", 90, false}, {"--", 95, false},
    };
    const Reading reading = keep_confident_words(words, 50);
    EXPECT_EQ(reading.lines, (std::vector<std::string>{"[Kaya]: firstiline here", "see u"}));
    // Weighted by length: (7*91 + 3*20 + 10*30 + 4*96 + 2*31 + 3*88 + 1*90 + 2*95) / 32.
    EXPECT_NEAR(reading.confidence, 1987.0 / 32, 1e-9);

    EXPECT_TRUE(keep_confident_words({{"P|", 12, true}, {"_", 30, false}, {"ça", 29, false}}).lines.empty());
    EXPECT_EQ(keep_confident_words({{"çaç", 12, true}}).lines, std::vector<std::string>{"çaç"});
    EXPECT_EQ(keep_confident_words({}).confidence, 0);
}

}  // namespace
}  // namespace glimtra::recipe
