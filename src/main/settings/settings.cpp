/*
 * Reads, repairs and writes the window settings. Loading tries the primary file and then the
 * fallback, and the first one that parses supplies all the values; the two are not merged. Parsing
 * rejects a whole file for one known field of the wrong type, while repair_settings afterwards
 * corrects values of the right type that are out of range or name no known language. The Field
 * enum ties the parts together, as its numbers index the key names, the array form and the list of
 * values to save.
 */
#include "main/settings/settings.hpp"
#include "main/settings/system_defaults.hpp"

#include "main/settings/first_run.hpp"
#include "main/text/catalogue.hpp"
#include "main/text/unicode_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <variant>
#include <vector>

namespace glimtra {
namespace {

static_assert(std::numeric_limits<float>::is_iec559, "float conversions assume IEEE 754");

using nlohmann::json;

// The order is part of the file format: moving a field changes what existing array files mean.
// KEYS and the values in serialize_settings must follow it, and the five languages must stay
// together because repair_settings loops from the first to the last. COPY_ONE_LINE shares the
// number 11 with FIELD_COUNT, so the loops over the array form and the fixed fields stop before
// it.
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

// A new Field needs its name here at the same position. A list that is too short still compiles
// and leaves the last key empty.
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

// The pointer leads into `settings` and is valid as long as that object is. For a field that is
// not a language it is null, which fill takes as a refusal.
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

// A JSON number as the nearest float; magnitudes beyond the float range become infinity.
float float_of(const json& number) {
    if (number.is_number_integer()) {
        return number.is_number_unsigned() ? static_cast<float>(number.get<std::uint64_t>())
                                           : static_cast<float>(number.get<std::int64_t>());
    }
    const double value = number.get<double>();
    // Converting a double beyond the float range is undefined, so the range is tested first. 1e300
    // becomes infinity, which ends as MAX_WIDTH for a width and as unknown for a position.
    if (std::fabs(value) > std::numeric_limits<float>::max()) {
        return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(value));
    }
    return static_cast<float>(value);
}

// A position outside the float range cannot be used: treat it as unknown.
std::optional<float> finite_or_absent(float value) {
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// Puts `value` into `field`; false when the field does not take a value of that type (a known
// field never holds an object or an array).
bool fill(Settings& settings, Field field, const json& value) {
    // Null means an unknown position and is accepted for Left and Top alone. A null Width makes
    // the whole file unusable.
    if (value.is_null()) {
        if (field == LEFT) {
            settings.left.reset();
        } else if (field == TOP) {
            settings.top.reset();
        } else {
            return false;
        }
        return true;
    }
    if (value.is_boolean()) {
        if (field == PIN) {
            settings.pin = value.get<bool>();
        } else if (field == COPY_ONE_LINE) {
            settings.copy_one_line = value.get<bool>();
        } else {
            return false;
        }
        return true;
    }
    if (value.is_number()) {
        const float number = float_of(value);
        // An infinite opacity or size is kept here, since clamp_float later brings it into range.
        // Positions have no such limits and so pass through finite_or_absent.
        switch (field) {
            case BACKGROUND_OPACITY: settings.background_opacity = number; return true;
            case WIDTH: settings.width = number; return true;
            case HEIGHT: settings.height = number; return true;
            case LEFT: settings.left = finite_or_absent(number); return true;
            case TOP: settings.top = finite_or_absent(number); return true;
            default: return false;
        }
    }
    if (value.is_string()) {
        std::string* target = language_field(settings, field);
        // Any text is accepted for a language field. Whether it is a known code is decided in
        // repair_settings, so a wrong code costs that one choice and not the whole file.
        if (target == nullptr) return false;
        *target = value.get<std::string>();
        return true;
    }
    return false;
}

std::string json_string(const std::string& text) {
    // The dump adds the quotes and escapes, and replaces invalid UTF-8 where it would otherwise
    // throw.
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string json_float(float value) {
    // JSON can write neither NaN nor infinity. For Left and Top, null reads back as an unknown
    // position.
    if (!std::isfinite(value)) return "null";
    std::array<char, 64> buffer{};
    // Whole numbers in plain digits with ".0"; all others in the shortest form to_chars picks.
    const bool whole = std::trunc(value) == value && std::fabs(value) < 1e16f;
    // Without a precision, to_chars gives the shortest digits that read back as the same float,
    // with a point in every locale: 0.93f becomes "0.93", and 520 becomes "520" before ".0" is
    // added. A whole number below 1e16 takes at most 17 characters with its sign, well within the
    // buffer.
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
    // Any comparison with NaN is false, so the negated test catches it. Written as value < low, it
    // would let NaN through to the settings.
    if (!(value >= low)) return low;  // NaN too
    return value > high ? high : value;
}

void report_save_failure(const std::string& description) {
    std::cerr << ("Could not save window settings: " + description + "\n") << std::flush;
}

// What the status line says about a save that failed with `failure`.
Message save_failure(const Message& failure, const std::filesystem::path& folder) {
    if (failure.key == "DiskFull") return Message{"SettingsDiskFull", {}};
    return Message{"SettingsNotSaved", {folder.string()}};
}

}  // namespace

Settings default_settings() { return Settings{}; }

// Only builds the paths; no folder or file is created here.
SettingsPaths settings_paths() {
    const auto base = user_settings_base();
    const auto folder = base / SETTINGS_FOLDER_NAME;
    return {folder / PRIMARY_FILE_NAME, folder / FALLBACK_FILE_NAME};
}

std::optional<Settings> parse_settings(std::string_view text) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    while (text.starts_with(bom)) text.remove_prefix(bom.size());
    const auto document = parse_strict_json(text, MAX_SETTINGS_DEPTH);
    if (!document) return std::nullopt;

    // Starting from the defaults lets a file leave fields out: the array ["de"] changes the
    // interface language and nothing else.
    Settings settings = default_settings();
    if (document->is_array()) {
        // The array form: the eleven fields in order; more elements are skipped.
        for (std::size_t i = 0; i < document->size() && i < FIELD_COUNT; ++i) {
            if (!fill(settings, static_cast<Field>(i), (*document)[i])) return std::nullopt;
        }
    } else if (document->is_object()) {
        for (const auto& [key, value] : document->items()) {
            const auto field = field_of_key(key);
            if (field && !fill(settings, *field, value)) return std::nullopt;  // unknown keys are skipped
        }
    } else {
        return std::nullopt;
    }
    return settings;
}

// Each unknown language falls back to the default of its own field, and opacity and size go to the
// nearest limit: a height of 5000 becomes 1400. The position is left as it is. Two equal languages
// in a pair are not changed either, as each code is checked alone.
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
    // The values stand in Field order, because the loop below pairs values[i] with KEYS[i].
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
        // The text ends in a line break here, and the comma goes in front of it, after the Height
        // value. When the option is off no key is written, and reading then leaves the default in
        // place.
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
        // symlink_status does not follow links, so a dangling link still counts as an existing
        // file. A path that cannot be examined reports another type than not_found and also rules
        // out a first run.
        if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found) {
            first_run = false;
        }
        const auto content = read_small_file(path, MAX_SETTINGS_FILE_BYTES);
        // With no content there is nothing to set aside, so an unreadable primary file leads
        // straight to the fallback.
        if (!content) continue;
        if (auto settings = parse_settings(*content)) return repair_settings(std::move(*settings));
        // The next save writes over it: a typo must not silently cost the user their choices.
        if (path == paths.primary) replace_file(set_aside_path(paths.primary), *content);
    }
    // The system language is asked for only when neither file exists. A user whose files are there
    // but unusable gets the plain defaults.
    if (first_run) {
        if (const auto language = system_language()) {
            return repair_settings(first_run_settings(*language));
        }
    }
    return repair_settings(default_settings());
}

// The += operator appends to the file name itself, keeping the extension: "a.json" becomes
// "a.json.bad", in the same folder. The name is fixed, so a later unusable file replaces the copy
// of an earlier one.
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
    auto saved = create_private_folder(folder);
    // The file is attempted only once the folder is there, so `saved` holds the first failure of
    // the two steps.
    if (!is_failure(saved)) saved = replace_file(paths.primary, serialize_settings(settings));
    if (const auto* failure = std::get_if<Message>(&saved)) {
        // The failure is told twice: its first argument goes to the standard error, and a message
        // for the status line goes back to the caller. front() requires that the failure carries
        // at least one argument.
        report_save_failure(failure->args.front());
        return save_failure(*failure, folder);
    }
    return Done{};
}

}  // namespace glimtra
