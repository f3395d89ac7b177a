#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "main/app/app.hpp"
#include "main/settings/settings.hpp"

namespace glimtra {

// Reads one environment variable; nullopt when it is not set.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;

EnvironmentReader process_environment();

struct LaunchOptions {
    std::vector<std::string> args;  // program path first
    std::optional<std::filesystem::path> smoke_image_path;
};

// A smoke run needs "--ui-smoke" as the first argument and a path after it.
LaunchOptions read_launch_options(std::vector<std::string> args);

// Normal run: the remembered settings. Smoke run: the defaults with the preview language and width.
Settings startup_settings(const LaunchOptions& options, const EnvironmentReader& environment);

struct WindowOptions {
    std::string title;
    float width = 0;
    float height = 0;
    std::optional<std::pair<float, float>> position;  // outer top-left, only when both are known
    bool always_on_top = false;
};

WindowOptions window_options(const Settings& settings);

struct WindowFit {
    std::pair<float, float> size;
    std::pair<float, float> minimum;  // MIN_WIDTH x MIN_HEIGHT, less on a monitor too small for it
};
// The inner size and the smallest size allowed on a monitor whose work area (the screen less its
// panels) is `work_area`: the size never exceeds the work area nor falls below the minimum.
WindowFit fit_window_size(std::pair<float, float> size, std::optional<std::pair<float, float>> work_area);

// The preview choices of a smoke run that shape the new App.
void apply_preview_state(App& app, const EnvironmentReader& environment);

}  // namespace glimtra
