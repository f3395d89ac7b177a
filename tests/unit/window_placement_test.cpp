/*
 * Checks, one table row at a time, that a remembered window position is kept while enough of the
 * title can still be grabbed, and is otherwise moved into the nearest monitor area.
 */
#include "platform/shell/window_placement.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace glimtra {
namespace {

// Two monitors side by side; the left one has a 30-point panel along its top.
const std::vector<Rect> TWO_MONITORS = {{0, 30, 1280, 994}, {1280, 0, 1920, 1080}};

TEST(WindowPlacement, KeepsAReachablePlaceAndMovesAnUnreachableOne) {
    struct Case {
        const char* what;
        // Left, top, width and height, in the same desktop coordinates as the areas.
        Rect window;
        std::vector<Rect> areas;
        // Only the left and top corner: the window's size is never changed, even when it exceeds
        // the monitor.
        std::pair<float, float> expected;
    };
    // A moved window lands flush with the edge it overshot: at x 9000 the second monitor ends at
    // 1280 + 1920 = 3200, so a width of 520 gives 2680. In the gap, the left monitor is 100 points
    // away and the right one 380, so the left wins and 1000 - 520 gives 480.
    const Case cases[] = {
        {"inside the first monitor", {100, 80, 520, 880}, TWO_MONITORS, {100, 80}},
        {"across both monitors", {1000, 100, 520, 880}, TWO_MONITORS, {1000, 100}},
        {"mostly off the right edge, title still grabbable", {3000, 100, 520, 880}, TWO_MONITORS, {3000, 100}},
        {"bottom off screen, title visible", {100, 900, 520, 880}, TWO_MONITORS, {100, 900}},
        {"title just under the panel by 18 points", {100, 12, 520, 880}, TWO_MONITORS, {100, 12}},
        {"far to the right: nearest is the second", {9000, 200, 520, 880}, TWO_MONITORS, {2680, 200}},
        {"far to the left", {-5000, 100, 520, 880}, TWO_MONITORS, {0, 100}},
        {"far below the second monitor", {2000, 5000, 520, 880}, TWO_MONITORS, {2000, 200}},
        {"title above the top: pulled down", {1500, -500, 520, 880}, TWO_MONITORS, {1500, 0}},
        {"title hidden under the panel", {100, -40, 520, 880}, TWO_MONITORS, {100, 30}},
        {"too little of the title on the right edge", {1761, 100, 520, 880}, {{0, 0, 1920, 1080}}, {1400, 100}},
        {"160 points of title are enough", {1760, 100, 520, 880}, {{0, 0, 1920, 1080}}, {1760, 100}},
        {"larger than the nearest monitor: its top-left", {5000, 5000, 1280, 1400}, {{0, 0, 1024, 768}}, {0, 0}},
        {"in the gap of monitors placed apart", {1100, 100, 520, 880}, {{0, 0, 1000, 1000}, {2000, 0, 1000, 1000}},
         {480, 100}},
        {"no monitors known: as remembered", {-5000, -5000, 520, 880}, {}, {-5000, -5000}},
    };
    for (const Case& c : cases) {
        // Exact comparison of floats works here because the coordinates are whole numbers small
        // enough for float to hold exactly.
        EXPECT_EQ(reachable_position(c.window, c.areas), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace glimtra
