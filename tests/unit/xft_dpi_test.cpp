/*
 * Runs xft_dpi over a table of resource texts and checks that it yields a usable positive DPI or
 * nullopt.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/x11/xft_dpi.hpp"

namespace glimtra {
namespace {

TEST(XftDpi, ReadsTheValueAsXrdbWritesIt) {
    struct Case {
        std::string resources;
        std::optional<float> dpi;
    };
    // Zero, negative and nan count as no value, and names must match whole and by case.
    const Case cases[] = {
        {"Xft.dpi:\t192\n", 192.0f},
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0f},
        {"Xft.dpi: 120.5", 120.5f},                    // no line break at the end
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192.0f},     // the last entry wins
        {"", std::nullopt},
        {"Xcursor.size:\t24\n", std::nullopt},
        {"Xft.dpi:\tlarge\n", std::nullopt},
        {"Xft.dpi:\t0\n", std::nullopt},
        {"Xft.dpi:\t-96\n", std::nullopt},
        {"Xft.dpi:\tnan\n", std::nullopt},
        {"xft.dpi:\t192\nMyXft.dpi:\t192\n", std::nullopt},  // other names
    };
    for (const auto& c : cases) {
        // Exact comparison works since 120.5 and the whole numbers fit a float exactly; a failure
        // prints its input and the loop continues.
        EXPECT_EQ(xft_dpi(c.resources), c.dpi) << c.resources;
    }
}

}  // namespace
}  // namespace glimtra
