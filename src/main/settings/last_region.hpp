#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "main/failure.hpp"
#include "main/screen/screen_region.hpp"

namespace glimtra {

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
// Through a temporary file; on a failure the caller goes on with the region all the same.
Result<> save_last_region(const ScreenRegion& region);

}  // namespace glimtra
