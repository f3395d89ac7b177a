#include "main/settings/settings.hpp"
#include "main/settings/system_defaults.hpp"

#include "main/settings/first_run.hpp"
#include "main/text/catalogue.hpp"
#include "main/text/unicode_text.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <variant>
#include <vector>

namespace glimtra {
namespace {

static_assert(std::numeric_limits<float>::is_iec559, "float conversions assume IEEE 754");

using nlohmann::json;

enum Field : std::size_t {
    APP_LANGUAGE,
    IMAGE_SOURCE,
    IMAGE_TARGET,
    TEXT_SOURCE,
    TEXT_TARGET,
    PIN,
    BACKGROUND_OPACITY,
    LEFT,
    TOP,
    WIDTH,
    HEIGHT,
    FIELD_COUNT,  // the eleven that every file holds, in this order also in the array form
    COPY_ONE_LINE = FIELD_COUNT,  // a key of the object form, written only when set
    KEY_COUNT,
};

constexpr std::array<std::string_view, KEY_COUNT> KEYS{
    "AppLanguage", "ImageSource", "ImageTarget", "TextSource", "TextTarget", "Pin",
    "BackgroundOpacity", "Left", "Top", "Width", "Height", "CopyOneLine",
};

std::optional<Field> field_of_key(std::string_view key) {
    for (std::size_t i = 0; i < KEYS.size(); ++i) {
        if (KEYS[i] == key) return static_cast<Field>(i);
    }
    return std::nullopt;
}

std::string* language_field(Settings& settings, Field field) {
    switch (field) {
        case APP_LANGUAGE: return &settings.app_language;
        case IMAGE_SOURCE: return &settings.image_source;
        case IMAGE_TARGET: return &settings.image_target;
        case TEXT_SOURCE: return &settings.text_source;
        case TEXT_TARGET: return &settings.text_target;
        default: return nullptr;
    }
}

// Decimal text to the nearest float, read from the digits themselves so that no intermediate
// double rounding happens. Magnitudes beyond the float range become infinity, tiny ones zero.
float float_from_text(const std::string& text, double parsed) {
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc{} && end == text.data() + text.size()) return value;
    if (error == std::errc::result_out_of_range) {
        const float magnitude =
            std::fabs(parsed) >= 1.0 ? std::numeric_limits<float>::infinity() : 0.0f;
        return std::copysign(magnitude, static_cast<float>(parsed));
    }
    return static_cast<float>(parsed);
}

// Fills a Settings record from parser events, failing on wrong types and on a key given twice
// in any object of the document.
class SettingsReader {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    explicit SettingsReader(Settings& settings) : settings_(settings) {}

    bool null() {
        const auto field = begin_value();
        if (!field) return valid_;
        if (*field == LEFT) {
            settings_.left.reset();
            return true;
        }
        if (*field == TOP) {
            settings_.top.reset();
            return true;
        }
        return false;
    }

    bool boolean(bool value) {
        const auto field = begin_value();
        if (!field) return valid_;
        if (*field == PIN) {
            settings_.pin = value;
        } else if (*field == COPY_ONE_LINE) {
            settings_.copy_one_line = value;
        } else {
            return false;
        }
        return true;
    }

    bool number_integer(number_integer_t value) { return number(static_cast<float>(value)); }
    bool number_unsigned(number_unsigned_t value) { return number(static_cast<float>(value)); }
    bool number_float(number_float_t value, const string_t& text) {
        return number(float_from_text(text, value));
    }

    bool string(string_t& value) {
        const auto field = begin_value();
        if (!field) return valid_;
        std::string* target = language_field(settings_, *field);
        if (target == nullptr) return false;
        *target = std::move(value);
        return true;
    }

    bool binary(binary_t& /*value*/) { return false; }

    bool start_object(std::size_t /*size*/) { return start_container(false); }
    bool key(string_t& key) {
        if (!containers_.back().insert(key).second) return false;
        if (containers_.size() == 1) current_field_ = field_of_key(key);
        return true;
    }
    bool end_object() { return end_container(); }

    bool start_array(std::size_t /*size*/) { return start_container(true); }
    bool end_array() { return end_container(); }

    bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                     const nlohmann::detail::exception& /*error*/) {
        return false;
    }

private:
    // The field that the next value fills, or nullopt when the value is skipped (an unknown
    // key, an extra array element, anything nested deeper). A scalar document is unusable.
    std::optional<Field> begin_value() {
        if (containers_.empty()) {
            valid_ = false;
            return std::nullopt;
        }
        if (containers_.size() > 1) return std::nullopt;
        if (!top_is_array_) return current_field_;
        const std::size_t index = array_index_++;
        if (index < FIELD_COUNT) return static_cast<Field>(index);
        return std::nullopt;
    }

    bool number(float value) {
        const auto field = begin_value();
        if (!field) return valid_;
        switch (*field) {
            case BACKGROUND_OPACITY: settings_.background_opacity = value; return true;
            case WIDTH: settings_.width = value; return true;
            case HEIGHT: settings_.height = value; return true;
            // A position outside the float range cannot be used: treat it as unknown.
            case LEFT: settings_.left = finite_or_absent(value); return true;
            case TOP: settings_.top = finite_or_absent(value); return true;
            default: return false;
        }
    }

    static std::optional<float> finite_or_absent(float value) {
        if (!std::isfinite(value)) return std::nullopt;
        return value;
    }

    bool start_container(bool is_array) {
        if (containers_.size() >= MAX_SETTINGS_DEPTH) return false;
        if (containers_.empty()) {
            top_is_array_ = is_array;
        } else if (begin_value()) {
            return false;  // a known field never holds an object or array
        }
        containers_.emplace_back();
        return true;
    }

    bool end_container() {
        containers_.pop_back();
        return true;
    }

    Settings& settings_;
    // Keys seen so far, one set per open container (arrays keep theirs empty).
    std::vector<std::set<std::string, std::less<>>> containers_;
    bool top_is_array_ = false;
    std::size_t array_index_ = 0;
    std::optional<Field> current_field_;
    bool valid_ = true;
};

std::string json_string(const std::string& text) {
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string json_float(float value) {
    if (!std::isfinite(value)) return "null";
    std::array<char, 64> buffer{};
    // Whole numbers in plain digits with ".0"; all others in the shortest form to_chars picks.
    const bool whole = std::trunc(value) == value && std::fabs(value) < 1e16f;
    const auto result = whole ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                              std::chars_format::fixed)
                              : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), result.ptr);
    if (whole) text += ".0";
    return text;
}

std::string json_optional_float(const std::optional<float>& value) {
    return value ? json_float(*value) : "null";
}

float clamp_float(float value, float low, float high) {
    if (!(value >= low)) return low;  // NaN too
    return value > high ? high : value;
}

void report_save_failure(const std::string& description) {
    std::cerr << ("Could not save window settings: " + description + "\n") << std::flush;
}

// What the status line says about a save that failed with the system's `description`.
Message save_failure(const std::string& description, const std::filesystem::path& folder) {
#if defined(_WIN32)
    constexpr int DISK_FULL[] = {112, 39};  // ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL
#else
    constexpr int DISK_FULL[] = {ENOSPC, EDQUOT};
#endif
    for (const int full : DISK_FULL) {
        if (description == std::error_code(full, std::system_category()).message()) return Message{"SettingsDiskFull", {}};
    }
    return Message{"SettingsNotSaved", {folder.string()}};
}

}  // namespace

Settings default_settings() { return Settings{}; }

SettingsPaths settings_paths() {
    const auto base = user_settings_base();
    const auto folder = base / SETTINGS_FOLDER_NAME;
    return {folder / PRIMARY_FILE_NAME, folder / FALLBACK_FILE_NAME};
}

std::optional<Settings> parse_settings(std::string_view text) {
    if (!is_valid_utf8(text)) return std::nullopt;
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    while (text.starts_with(bom)) text.remove_prefix(bom.size());

    Settings settings = default_settings();
    SettingsReader reader(settings);
    try {
        if (!json::sax_parse(text.begin(), text.end(), &reader)) return std::nullopt;
    } catch (const json::exception&) {
        return std::nullopt;
    }
    return settings;
}

Settings repair_settings(Settings settings) {
    Settings defaults = default_settings();
    for (std::size_t i = APP_LANGUAGE; i <= TEXT_TARGET; ++i) {
        const auto field = static_cast<Field>(i);
        std::string& value = *language_field(settings, field);
        if (!is_language_code(value)) value = *language_field(defaults, field);
    }
    settings.background_opacity =
        clamp_float(settings.background_opacity, MIN_OPACITY, MAX_OPACITY);
    settings.width = clamp_float(settings.width, MIN_WIDTH, MAX_WIDTH);
    settings.height = clamp_float(settings.height, MIN_HEIGHT, MAX_HEIGHT);
    return settings;
}

std::string serialize_settings(const Settings& settings) {
    const std::array<std::string, FIELD_COUNT> values{
        json_string(settings.app_language),
        json_string(settings.image_source),
        json_string(settings.image_target),
        json_string(settings.text_source),
        json_string(settings.text_target),
        settings.pin ? "true" : "false",
        json_float(settings.background_opacity),
        json_optional_float(settings.left),
        json_optional_float(settings.top),
        json_float(settings.width),
        json_float(settings.height),
    };
    std::string text = "{\n";
    for (std::size_t i = 0; i < FIELD_COUNT; ++i) {
        text += "  \"";
        text += KEYS[i];
        text += "\": ";
        text += values[i];
        text += i + 1 < FIELD_COUNT ? ",\n" : "\n";
    }
    if (settings.copy_one_line) {
        text.insert(text.size() - 1, ",");
        text += "  \"";
        text += KEYS[COPY_ONE_LINE];
        text += "\": true\n";
    }
    text += "}";
    return text;
}

Settings load_settings() {
    const SettingsPaths paths = settings_paths();
    bool first_run = true;
    for (const auto& path : {paths.primary, paths.fallback}) {
        std::error_code error;
        if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found) {
            first_run = false;
        }
        const auto content = read_small_file(path, MAX_SETTINGS_FILE_BYTES);
        if (!content) continue;
        if (auto settings = parse_settings(*content)) return repair_settings(std::move(*settings));
        // The next save writes over it: a typo must not silently cost the user their choices.
        if (path == paths.primary) replace_file(set_aside_path(paths.primary), *content);
    }
    if (first_run) {
        if (const auto language = system_language()) {
            return repair_settings(first_run_settings(*language));
        }
    }
    return repair_settings(default_settings());
}

std::filesystem::path set_aside_path(const std::filesystem::path& primary) {
    auto path = primary;
    path += ".bad";
    return path;
}

Result<> save_settings(const Settings& settings, std::span<const std::string> process_args) {
    if (std::ranges::find(process_args, std::string_view("--ui-smoke")) != process_args.end()) {
        return Done{};
    }

    const SettingsPaths paths = settings_paths();
    const auto folder = paths.primary.parent_path();
    if (const auto created = create_private_folder(folder); is_failure(created)) {
        const std::string& message = std::get<Message>(created).args.front();
        report_save_failure(message);
        return save_failure(message, folder);
    }
    const auto saved = replace_file(paths.primary, serialize_settings(settings));
    if (const auto* failure = std::get_if<Message>(&saved)) {
        report_save_failure(failure->args.front());
        return save_failure(failure->args.front(), folder);
    }
    return Done{};
}

}  // namespace glimtra
