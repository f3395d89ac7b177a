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

    image.pixels.pop_back();
    EXPECT_EQ(crop_picture(image, {0, 0, 1, 1}).pixels.size(), 0u) << "a buffer too short for the picture";
}

}  // namespace
}  // namespace glimtra
