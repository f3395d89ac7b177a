#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace glimtra {

// How many characters were sent to the translation service today, in a small file of its own
// beside the settings file (which keeps its layout): {"Date": "2026-12-16", "Characters": 1234}.
inline constexpr std::string_view DAILY_USAGE_FILE_NAME = "daily-usage.json";
// What the service translates a day for a user who gives no e-mail address.
inline constexpr std::uint64_t ANONYMOUS_DAILY_CHARACTERS = 5000;

struct DailyUsage {
    std::string date;  // the local day, "YYYY-MM-DD"
    std::uint64_t characters = 0;

    friend bool operator==(const DailyUsage&, const DailyUsage&) = default;
};

std::string local_date_today();

std::filesystem::path daily_usage_path();
// nullopt for anything but the two members with a date of that form and a whole number.
std::optional<DailyUsage> parse_daily_usage(std::string_view text);
std::string serialize_daily_usage(const DailyUsage& usage);

// `usage` moved on to `today` (a new day starts from 0), with `characters` added.
DailyUsage count_characters(DailyUsage usage, std::string_view today, std::uint64_t characters);

// An empty record when the file is missing or unusable. Never writes or prints.
DailyUsage load_daily_usage();
// Through a temporary file; a failure is silent (the count is only a guide).
void save_daily_usage(const DailyUsage& usage);

}  // namespace glimtra
