#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace glimtra {

// The remembered window choices. Field order is the key order of the settings file.
struct Settings {
    std::string app_language = "tr";
    std::string image_source = "en";
    std::string image_target = "tr";
    std::string text_source = "tr";
    std::string text_target = "en";
    bool pin = true;
    float background_opacity = 0.93f;
    std::optional<float> left;
    std::optional<float> top;
    float width = 520.0f;
    float height = 880.0f;

    friend bool operator==(const Settings&, const Settings&) = default;
};

inline constexpr float MIN_OPACITY = 0.1f;
inline constexpr float MAX_OPACITY = 0.95f;
inline constexpr float MIN_WIDTH = 480.0f;
inline constexpr float MAX_WIDTH = 1280.0f;
inline constexpr float MIN_HEIGHT = 600.0f;
inline constexpr float MAX_HEIGHT = 1400.0f;

struct SettingsPaths {
    std::filesystem::path primary;   // the only file ever written
    std::filesystem::path fallback;  // "window.json", read only
};

Settings default_settings();
SettingsPaths settings_paths();

// Strict reading of one file's text (object or array form); nullopt when the file is unusable.
std::optional<Settings> parse_settings(std::string_view text);
// The exact bytes that a save writes.
std::string serialize_settings(const Settings& settings);

Settings load_settings();
// Writes nothing when any of `process_args` is exactly "--ui-smoke".
void save_settings(const Settings& settings, std::span<const std::string> process_args);

}  // namespace glimtra
