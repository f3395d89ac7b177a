#pragma once

#include <cstdint>

namespace glimtra {

// A rectangle of the screen in pixels, in the coordinates of the whole X screen (all monitors).
struct ScreenRegion {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const ScreenRegion&, const ScreenRegion&) = default;
};

// A selection narrower or lower than this is taken for a slip of the hand and ignored.
inline constexpr std::uint32_t MIN_REGION_SIDE = 4;

constexpr bool region_is_usable(const ScreenRegion& region) {
    return region.width >= MIN_REGION_SIDE && region.height >= MIN_REGION_SIDE;
}

constexpr bool regions_overlap(const ScreenRegion& a, const ScreenRegion& b) {
    const auto right = [](const ScreenRegion& r) { return std::int64_t{r.x} + r.width; };
    const auto bottom = [](const ScreenRegion& r) { return std::int64_t{r.y} + r.height; };
    return a.x < right(b) && b.x < right(a) && a.y < bottom(b) && b.y < bottom(a);
}

}  // namespace glimtra
