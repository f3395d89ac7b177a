/*
 * Keeps one day's character count in a small JSON file in the settings folder. Loading reads the
 * file and parses it strictly, and falls back to an empty record when either step gives nothing.
 * Saving does not overwrite the stored count but adds to what the file holds at that moment. It
 * does so through count_characters, which moves a record on to a new day and touches neither file
 * nor clock, so its caller supplies the date.
 */
#include "main/settings/daily_usage.hpp"

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>
#include <utility>

#include "main/json/strict_json.hpp"
#include "main/settings/settings.hpp"
#include "main/settings/small_file.hpp"

namespace glimtra {
namespace {

constexpr std::size_t MAX_FILE_BYTES = 4096;  // the file holds two short members

// Checks digits and dashes at their fixed places, not the calendar, so month 13 passes. The fixed,
// zero-padded form is what lets save_daily_usage order two dates by comparing their text.
bool is_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

}  // namespace

std::string local_date_today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    if (localtime_s(&local, &now) != 0) return {};
#else
    if (localtime_r(&now, &local) == nullptr) return {};
#endif
    std::array<char, 16> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%d", &local);
    return text.data();
}

std::filesystem::path daily_usage_path() { return settings_paths().primary.parent_path() / DAILY_USAGE_FILE_NAME; }

std::optional<DailyUsage> parse_daily_usage(std::string_view text) {
    const auto parsed = parse_strict_json(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const nlohmann::json& document = *parsed;
    const auto date = document.find("Date");
    const auto characters = document.find("Characters");
    if (date == document.end() || !date->is_string() || !is_date(date->get<std::string>())) return std::nullopt;
    // A negative or fractional count is refused, and with it the whole record.
    if (characters == document.end() || !characters->is_number_unsigned()) return std::nullopt;
    return DailyUsage{date->get<std::string>(), characters->get<std::uint64_t>()};
}

std::string serialize_daily_usage(const DailyUsage& usage) {
    nlohmann::ordered_json document;
    document["Date"] = usage.date;
    document["Characters"] = usage.characters;
    return document.dump() + "\n";
}

DailyUsage count_characters(DailyUsage usage, std::string_view today, std::uint64_t characters) {
    if (usage.date != today) usage = DailyUsage{std::string(today), 0};
    // Adds no more than the room that is left: at 3 below the maximum, adding 10 adds 3. A plain
    // sum would wrap round to a small number.
    usage.characters += std::min(characters, std::numeric_limits<std::uint64_t>::max() - usage.characters);
    return usage;
}

DailyUsage load_daily_usage() {
    const auto text = read_small_file(daily_usage_path(), MAX_FILE_BYTES);
    if (!text) return {};
    return parse_daily_usage(*text).value_or(DailyUsage{});
}

Result<DailyUsage> save_daily_usage(const DailyUsage& sent) {
    const auto path = daily_usage_path();
    if (const auto created = create_private_folder(path.parent_path()); is_failure(created)) {
        return std::get<Message>(created);
    }
    DailyUsage counted;
    // The callback works on the text it is handed, not on an earlier load: 1200 in the file and
    // 300 sent on the same day give 1500, both written and returned. With no usable record the
    // date is empty, which sorts before every real date, so counting starts from `sent`.
    const auto saved = update_small_file(path, MAX_FILE_BYTES, [&](std::optional<std::string> text) {
        counted = text ? parse_daily_usage(*text).value_or(DailyUsage{}) : DailyUsage{};
        // Dates of one form compare as texts do.
        if (counted.date <= sent.date) counted = count_characters(std::move(counted), sent.date, sent.characters);
        return serialize_daily_usage(counted);
    });
    if (const auto* failure = std::get_if<Message>(&saved)) return *failure;
    return counted;
}

}  // namespace glimtra
