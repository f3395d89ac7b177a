#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/hotkeys.hpp"
#include "platform/win32/screen_grab.hpp"

namespace glimtra {
namespace {

TEST(Win32HotkeyKey, TakesTheKeyOfTheFirstLayoutThatTypesTheLetterPlainly) {
    // VkKeyScanEx's answers: the key in the low byte, the modifiers it needs in the high byte
    // (1 Shift, 2 Ctrl, 4 Alt, 8 a layout's own); -1 where the layout does not type the letter.
    struct Case {
        std::vector<std::int16_t> scans;
        char letter;
        std::uint8_t key;
        const char* why;
    };
    const Case cases[] = {
        {{0x0043}, 'c', 'C', "a US layout"},
        {{0x0053}, 'r', 'S', "a layout that types r on another key"},
        {{0x0146}, 'f', 'F', "typed with Shift: the same key"},
        {{-1, 0x0043}, 'c', 'C', "a Cyrillic layout in front, a Latin one installed"},
        {{0x0652, 0x0046}, 'f', 'F', "typed with AltGr (Ctrl + Alt) on the first layout"},
        {{0x0843, 0x0045}, 'c', 'E', "typed with the first layout's own modifier"},
        {{0x00ff, 0x0052}, 'r', 'R', "no key on the first layout"},
        {{-1, -1}, 'f', 'F', "no layout types it: the Latin letter's key"},
        {{}, 'r', 'R', "no layout known"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hotkey_key(c.scans, c.letter), c.key) << c.why;
    }
}

TEST(Win32ScreenGrab, ClipsARegionToTheVirtualScreen) {
    // A monitor left of the primary one: the virtual screen starts at a negative x.
    const ScreenRegion screen{-1920, 0, 3840, 1080};
    struct Case {
        ScreenRegion region;
        ScreenRegion clipped;
    };
    const Case cases[] = {
        {{-100, 200, 300, 100}, {-100, 200, 300, 100}},            // across the monitors' border
        {{-2000, -10, 200, 50}, {-1920, 0, 120, 40}},              // over the top left corner
        {{1800, 1000, 300, 300}, {1800, 1000, 120, 80}},           // over the bottom right corner
        {{-5000, -5000, 20000, 20000}, {-1920, 0, 3840, 1080}},    // around all of it
        {{1920, 0, 10, 10}, {1920, 0, 0, 0}},                      // just right of it
        {{0, -10, 10, 10}, {0, 0, 0, 0}},                          // just above it
        {{2147483000, 0, 4294967295u, 10}, {2147483000, 0, 0, 0}}, // far outside, ends past int32
        {{-2147483647 - 1, 5, 4294967295u, 10}, {-1920, 5, 3840, 10}},
    };
    for (const Case& c : cases) {
        const ScreenRegion clipped = clip_region(c.region, screen);
        EXPECT_EQ(clipped.x, c.clipped.x) << c.region.x << "," << c.region.y;
        EXPECT_EQ(clipped.y, c.clipped.y) << c.region.x << "," << c.region.y;
        EXPECT_EQ(clipped.width, c.clipped.width) << c.region.x << "," << c.region.y;
        EXPECT_EQ(clipped.height, c.clipped.height) << c.region.x << "," << c.region.y;
    }
}

TEST(Win32ScreenGrab, TurnsAPartOfTheDibIntoOpaqueRgba) {
    // 3 × 2 pixels as BitBlt leaves them: blue, green, red, and a fourth byte of no meaning.
    const std::vector<std::uint8_t> dib = {
        1, 2, 3, 0,    4, 5, 6, 0x7f,    7, 8, 9, 0,
        10, 11, 12, 0, 13, 14, 15, 0xff, 16, 17, 18, 0,
    };
    const ScreenImage part = bgrx_to_rgba(dib, 3, {1, 0, 2, 2});
    EXPECT_EQ(part.width, 2u);
    EXPECT_EQ(part.height, 2u);
    const std::vector<std::uint8_t> expected = {
        6, 5, 4, 255,    9, 8, 7, 255,
        15, 14, 13, 255, 18, 17, 16, 255,
    };
    EXPECT_EQ(part.pixels, expected);

    const ScreenImage whole = bgrx_to_rgba(dib, 3, {0, 0, 3, 2});
    ASSERT_EQ(whole.pixels.size(), 24u);
    EXPECT_EQ(std::vector<std::uint8_t>(whole.pixels.begin(), whole.pixels.begin() + 4),
              (std::vector<std::uint8_t>{3, 2, 1, 255}));
}

TEST(Win32ScreenGrab, RefusesAPartOutsideTheDib) {
    const std::vector<std::uint8_t> dib(3 * 2 * 4, 0);
    const ScreenRegion outside[] = {
        {2, 0, 2, 1},   // past the right edge
        {0, 1, 1, 2},   // past the bottom
        {-1, 0, 1, 1},  // left of it
        {0, -1, 1, 1},  // above it
        {0, 0, 4294967295u, 4294967295u},
    };
    for (const ScreenRegion& part : outside) {
        const ScreenImage image = bgrx_to_rgba(dib, 3, part);
        EXPECT_TRUE(image.pixels.empty()) << part.x << "," << part.y << " " << part.width << "x" << part.height;
    }
    EXPECT_TRUE(bgrx_to_rgba(dib, 0, {0, 0, 1, 1}).pixels.empty());
}

}  // namespace
}  // namespace glimtra
