#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

// The last captured region lives in a small file of its own beside the settings file, so the
// settings file keeps its layout.
inline constexpr std::string_view LAST_REGION_FILE_NAME = "last-region.json";

std::filesystem::path last_region_path();
// {"Left": x, "Top": y, "Width": w, "Height": h}, whole numbers; nullopt for anything else or a
// region too small to use.
std::optional<ScreenRegion> parse_last_region(std::string_view text);
std::string serialize_last_region(const ScreenRegion& region);
// Nothing when the file is missing or unusable. Never writes or prints.
std::optional<ScreenRegion> load_last_region();
// Through a temporary file; a failure is silent (the capture itself has already succeeded).
void save_last_region(const ScreenRegion& region);

}  // namespace glimtra
