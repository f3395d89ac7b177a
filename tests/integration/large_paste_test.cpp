// A 12000 x 12000 paste, 576 MB as RGBA: decoded into its preview without ever being held whole,
// then refused by the Tesseract engines by its size. Its own program, so that the peak memory
// measured is this paste's alone.
#include <gtest/gtest.h>

#include "main/screen/recognition.hpp"
#include "platform/picture/image_decode.hpp"
#include "platform/recognition/tesseract_ocr.hpp"
#include "peak_memory.hpp"
#include "png_writer.hpp"

namespace glimtra {
namespace {

TEST(LargePaste, PreviewedThenRefusedByRecognitionWithLittleMemory) {
    constexpr std::uint32_t SIDE = 12000;
    // Dark lines of "text" on white, as a 1-bit palette picture (quick to make and small to hold).
    testing_png::Format format;
    format.bit_depth = 1;
    format.colour_type = PNG_COLOR_TYPE_PALETTE;
    format.palette = {{20, 20, 20}, {250, 250, 250}};
    const auto bytes = testing_png::write_png(SIDE, SIDE, format, [](std::uint32_t y, std::uint8_t* row) {
        for (std::uint32_t x = 0; x < SIDE; x += 8) {
            row[x / 8] = (y / 40) % 3 == 0 && (x / 64) % 2 == 0 ? 0x00 : 0xFF;
        }
    });
    ASSERT_FALSE(bytes.empty());

    const auto decoded = decode_clipboard_image(bytes, ClipboardImageFormat::Png);
    ASSERT_TRUE(std::holds_alternative<ClipboardImage>(decoded));
    const auto& picture = std::get<ClipboardImage>(decoded);
    EXPECT_EQ(picture.width, SIDE);
    EXPECT_EQ(picture.height, SIDE);
    EXPECT_TRUE(picture.rgba.empty());
    ASSERT_TRUE(picture.preview);
    EXPECT_EQ(picture.preview->width, 320u);
    EXPECT_EQ(picture.preview->height, 320u);

    const TesseractPlatform platform;
    const auto result = recognize_text(ScreenImage{picture.width, picture.height, {}}, "en", platform);
    EXPECT_EQ(std::get<Message>(result), (Message{"ImageLarge", {}}));

    EXPECT_LT(peak_memory(), std::uint64_t{100} << 20) << "576 MB of RGBA must never be held";
}

}  // namespace
}  // namespace glimtra
