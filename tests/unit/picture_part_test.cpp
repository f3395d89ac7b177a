/*
 * Checks the arithmetic that picks out a part of a picture and the copying that crops or shrinks
 * it. part_of_picture takes edges as fractions of the picture and part_showing takes an area in
 * screen coordinates; both answer in whole pixels, widened outwards and clipped, or with nullopt
 * when nothing is left. crop_picture and shrink_picture work on four-byte pixels stored row by
 * row, and give an image without pixels when the buffer is shorter than its width and height
 * require.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "main/screen/picture_part.hpp"

namespace glimtra {
namespace {

TEST(PicturePart, AreaCoversEveryPixelItTouches) {
    struct Case {
        const char* name;
        float left, top, right, bottom;
        std::optional<PicturePart> part;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Edges scale by 200 and 100, then the lower one rounds down and the upper one up: 0.2525 and
    // 0.2575 give 50.5 and 51.5, so pixels 50 and 51, a width of 2. Two edges at exactly 50 span
    // nothing, but 0.3f lies slightly above 0.3, so both edges fall just past 60 and still touch
    // that pixel.
    const Case cases[] = {
        {"whole picture", 0.0f, 0.0f, 1.0f, 1.0f, PicturePart{0, 0, 200, 100}},
        {"right half", 0.5f, 0.0f, 1.0f, 1.0f, PicturePart{100, 0, 100, 100}},
        {"partial pixels widen outwards", 0.2525f, 0.101f, 0.2575f, 0.109f, PicturePart{50, 10, 2, 1}},
        {"corners given the other way round", 1.0f, 1.0f, 0.5f, 0.5f, PicturePart{100, 50, 100, 50}},
        {"beyond the edges is clipped", -0.5f, -1.0f, 2.0f, 0.25f, PicturePart{0, 0, 200, 25}},
        {"no width", 0.25f, 0.0f, 0.25f, 1.0f, std::nullopt},
        {"no width inside a pixel", 0.3f, 0.0f, 0.3f, 1.0f, PicturePart{60, 0, 1, 100}},
        {"outside the picture", 1.2f, 0.0f, 1.5f, 1.0f, std::nullopt},
        {"not a number", nan, 0.0f, 1.0f, 1.0f, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(part_of_picture(200, 100, c.left, c.top, c.right, c.bottom), c.part) << c.name;
    }
    EXPECT_EQ(part_of_picture(0, 0, 0.0f, 0.0f, 1.0f, 1.0f), std::nullopt) << "a picture without pixels";
}

TEST(PicturePart, ScreenAreaMapsToThePicturesPixels) {
    struct Case {
        const char* name;
        ScreenRegion screen;
        std::uint32_t width, height;  // the picture's
        ScreenRegion area;
        std::optional<PicturePart> part;
    };
    // Regions are left, top, width, height. The screen's origin is subtracted before scaling, and
    // both edges are scaled rather than the size: at 1.5 the area from 1 to 2 becomes 1.5 to 3,
    // hence pixels 1 and 2.
    const Case cases[] = {
        {"same size", {0, 0, 1920, 1080}, 1920, 1080, {807, 518, 306, 44}, PicturePart{807, 518, 306, 44}},
        {"scale 2", {0, 0, 960, 540}, 1920, 1080, {403, 259, 153, 22}, PicturePart{806, 518, 306, 44}},
        {"scale 1.5: partly shown pixels count", {0, 0, 1280, 720}, 1920, 1080, {1, 1, 1, 1}, PicturePart{1, 1, 2, 2}},
        {"scale 1.5 at the far corner", {0, 0, 1280, 720}, 1920, 1080, {1270, 710, 10, 10}, PicturePart{1905, 1065, 15, 15}},
        {"a screen not at the origin", {-100, 50, 200, 100}, 400, 200, {-100, 50, 50, 50}, PicturePart{0, 0, 100, 100}},
        {"beyond the edges is clipped", {0, 0, 960, 540}, 1920, 1080, {-10, 500, 30, 100}, PicturePart{0, 1000, 40, 80}},
        {"outside the screen", {0, 0, 960, 540}, 1920, 1080, {960, 0, 10, 10}, std::nullopt},
        {"no size", {0, 0, 960, 540}, 1920, 1080, {10, 10, 0, 5}, std::nullopt},
        {"a screen without pixels", {0, 0, 0, 0}, 1920, 1080, {0, 0, 10, 10}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(part_showing(c.screen, c.width, c.height, c.area), c.part) << c.name;
}

TEST(PicturePart, ShrinkAveragesThePixelsEachCovers) {
    // 4 x 2 pixels, grey levels 0, 30, 60, ... in reading order.
    ScreenImage image{4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 255)};
    for (std::uint8_t i = 0; i < 8; ++i) {
        for (int c = 0; c < 3; ++c) image.pixels[i * 4 + c] = static_cast<std::uint8_t>(30 * i);
    }
    const ScreenImage half = shrink_picture(image, 2, 1);
    ASSERT_EQ(half.pixels.size(), 2u * 1u * 4u);
    EXPECT_EQ(half.pixels[0], (0 + 30 + 120 + 150) / 4);
    EXPECT_EQ(half.pixels[4], (60 + 90 + 180 + 210) / 4);
    EXPECT_EQ(half.pixels[3], 255);
    // Each source column goes whole to one target; weighting by overlap would give the first one
    // 7.5 instead of 0.
    const ScreenImage thirds = shrink_picture(image, 3, 2);  // 4 columns into 3: 0 | 1 | 2, 3
    ASSERT_EQ(thirds.pixels.size(), 3u * 2u * 4u);
    EXPECT_EQ(thirds.pixels[0], 0);
    EXPECT_EQ(thirds.pixels[4], 30);
    EXPECT_EQ(thirds.pixels[8], (60 + 90) / 2);
    EXPECT_EQ(shrink_picture(image, 4, 2).pixels, image.pixels);
    image.pixels.pop_back();
    EXPECT_TRUE(shrink_picture(image, 2, 1).pixels.empty()) << "a buffer too short for the picture";
}

TEST(PicturePart, CropCopiesThePartsRows) {
    // 4 x 3 pixels whose first byte is 10 * row + column.
    ScreenImage image{4, 3, std::vector<std::uint8_t>(4 * 3 * 4, 255)};
    for (std::uint8_t y = 0; y < 3; ++y) {
        for (std::uint8_t x = 0; x < 4; ++x) image.pixels[(y * 4 + x) * 4] = static_cast<std::uint8_t>(10 * y + x);
    }
    const ScreenImage part = crop_picture(image, {1, 1, 2, 5});  // taller than the picture: clipped
    ASSERT_EQ(part.width, 2u);
    ASSERT_EQ(part.height, 2u);
    ASSERT_EQ(part.pixels.size(), 2u * 2u * 4u);
    EXPECT_EQ(part.pixels[0], 11);
    EXPECT_EQ(part.pixels[4], 12);
    EXPECT_EQ(part.pixels[8], 21);
    EXPECT_EQ(part.pixels[12], 22);

    // The 1 x 1 part needs just the first four bytes, yet the crop comes back empty because the
    // whole buffer is checked against the 4 x 3 size.
    image.pixels.pop_back();
    EXPECT_EQ(crop_picture(image, {0, 0, 1, 1}).pixels.size(), 0u) << "a buffer too short for the picture";
}

}  // namespace
}  // namespace glimtra
