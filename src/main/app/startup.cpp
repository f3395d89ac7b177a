/*
 * Turns the command line, the environment and the settings into what the window and the App start
 * with. A smoke image path in LaunchOptions decides whether startup_settings loads the remembered
 * settings or starts from the defaults. window_options carries the chosen settings over to the
 * window, and fit_window_size bounds a size to a monitor. The environment comes in as a function,
 * so a caller can supply values other than the process's own.
 */
#include "main/app/startup.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "main/app/version.hpp"
#include "main/text/catalogue.hpp"

namespace glimtra {

EnvironmentReader process_environment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        // A std::string must not be built from a null pointer. A variable that is set but empty
        // still yields an empty string, not nullopt.
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

LaunchOptions read_launch_options(std::vector<std::string> args) {
    LaunchOptions options;
    // The path is copied out before args is moved away below.
    if (args.size() >= 3 && args[1] == "--ui-smoke") options.smoke_image_path = args[2];
    options.args = std::move(args);
    return options;
}

namespace {

std::optional<float> parse_decimal(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "420px" and " 420" give nullopt. NaN is refused here
    // because clamp would let it through, while "inf" passes and becomes MAX_WIDTH.
    if (error != std::errc() || end != text.data() + text.size() || std::isnan(value)) return std::nullopt;
    return static_cast<float>(std::clamp(value, double{MIN_WIDTH}, double{MAX_WIDTH}));
}

}  // namespace

Settings startup_settings(const LaunchOptions& options, const EnvironmentReader& environment) {
    if (!options.smoke_image_path) return load_settings();

    Settings settings = default_settings();
    if (auto language = environment("GLIMTRA_PREVIEW_LANGUAGE"); language && is_language_code(*language)) {
        settings.app_language = *language;
    }
    if (auto width = environment("GLIMTRA_PREVIEW_WIDTH")) {
        if (auto parsed = parse_decimal(*width)) settings.width = *parsed;
    }
    return settings;
}

WindowOptions window_options(const Settings& settings) {
    WindowOptions options;
    options.title = "Glimtra Translator · v" + std::string(VERSION);
    options.width = settings.width;
    options.height = settings.height;
    if (settings.left && settings.top) options.position = std::pair{*settings.left, *settings.top};
    options.always_on_top = settings.pin;
    return options;
}

WindowFit fit_window_size(std::pair<float, float> size, std::optional<std::pair<float, float>> work_area) {
    std::pair<float, float> minimum{MIN_WIDTH, MIN_HEIGHT};
    auto [width, height] = size;
    if (work_area) {
        // On a screen that cannot hold the usual smallest window (a high scale), the window can
        // still be made smaller than the screen: its content scrolls.
        const auto least = [](float usual, float room) { return room >= usual ? usual : room / 2.0f; };
        // Each side is judged alone: with a usual minimum of 400, a room of 300 gives 150, and a
        // room of 500 keeps 400.
        minimum = {least(MIN_WIDTH, work_area->first), least(MIN_HEIGHT, work_area->second)};
        width = std::min(width, work_area->first);
        height = std::min(height, work_area->second);
    }
    // The minimum is applied last and wins over a smaller size. It is never above the room on its
    // side, so the result still fits the work area.
    return {{std::max(width, minimum.first), std::max(height, minimum.second)}, minimum};
}

void apply_preview_state(App& app, const EnvironmentReader& environment) {
    if (environment("GLIMTRA_PREVIEW_DEMO") == "1") app.show_demo();
    if (environment("GLIMTRA_PREVIEW_MODE") == "reply") app.set_mode(Mode::Reply);
    if (environment("GLIMTRA_PREVIEW_SETTINGS") == "1") app.show_settings_panel(true);
}

}  // namespace glimtra
