#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "main/failure.hpp"
#include "main/json/strict_json.hpp"
#include "main/settings/small_file.hpp"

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
    // Written to the file only when set, after the others, so the file of anyone who leaves it
    // off stays exactly as before.
    bool copy_one_line = false;

    friend bool operator==(const Settings&, const Settings&) = default;
};

inline constexpr float MIN_OPACITY = 0.1f;
inline constexpr float MAX_OPACITY = 0.95f;
inline constexpr float MIN_WIDTH = 480.0f;
inline constexpr float MAX_WIDTH = 1280.0f;
inline constexpr float MIN_HEIGHT = 600.0f;
inline constexpr float MAX_HEIGHT = 1400.0f;

// A real settings file is a few hundred bytes one level deep; anything larger or deeper than
// these is not one of ours and is unusable.
inline constexpr std::size_t MAX_SETTINGS_FILE_BYTES = MAX_SMALL_FILE_BYTES;
inline constexpr std::size_t MAX_SETTINGS_DEPTH = MAX_JSON_DEPTH;

inline constexpr std::string_view SETTINGS_FOLDER_NAME = "GlimtraTranslator";
inline constexpr std::string_view PRIMARY_FILE_NAME = "settings.json";
inline constexpr std::string_view FALLBACK_FILE_NAME = "window.json";

struct SettingsPaths {
    std::filesystem::path primary;   // the only file ever written
    std::filesystem::path fallback;  // "window.json", read only
};

Settings default_settings();
// Base folder: $LOCALAPPDATA (non-empty); else $XDG_CONFIG_HOME (non-empty) or $HOME/.config;
// else the temporary folder. Computed afresh from the environment on every call.
SettingsPaths settings_paths();

// Strict reading of one file's bytes: valid UTF-8, any leading U+FEFF skipped, then the object or
// array form, nested at most MAX_SETTINGS_DEPTH deep. nullopt when the file is unusable. Values
// are not repaired.
std::optional<Settings> parse_settings(std::string_view text);
// Replaces invalid language codes by their defaults and clamps opacity, width and height.
Settings repair_settings(Settings settings);
// The exact bytes that a save writes.
std::string serialize_settings(const Settings& settings);

// Primary file, then fallback file, then defaults; always repaired. Never prints. Only regular
// files up to MAX_SETTINGS_FILE_BYTES count; a FIFO or device at a path is unusable, and so is a
// settings folder that belongs to another user. A primary file that is read but unusable is
// copied to set_aside_path (replacing an older copy) before a save can write over it. Without
// either file (a first run) the languages follow the locale variables (first_run.hpp).
Settings load_settings();
// "settings.json.bad" beside the primary file.
std::filesystem::path set_aside_path(const std::filesystem::path& primary);
// Writes nothing when any of `process_args` is exactly "--ui-smoke". The settings folder is made
// readable by its user only, and one of another user's is refused. Each save writes its own
// exclusively created temporary file beside the primary file and renames it over, so saves of
// two copies at once never mix: the last complete one wins. A failure prints one line to stderr,
// leaves the previous primary file in place and is returned for the status line:
// "SettingsDiskFull", or "SettingsNotSaved" with the settings folder.
Result<> save_settings(const Settings& settings, std::span<const std::string> process_args);

}  // namespace glimtra
