#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "main/failure.hpp"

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

// `usage` moved on to `today` (a new day starts from 0), with `characters` added; the count stops
// at the largest number it holds.
DailyUsage count_characters(DailyUsage usage, std::string_view today, std::uint64_t characters);

// An empty record when the file is missing or unusable. Never writes or prints.
DailyUsage load_daily_usage();
// Adds the characters of `sent` (sent on its date) to the file's count, as it stands then, and
// answers the count now in the file. Copies of the program sharing the file each add their own
// while the others wait (update_small_file). A count of a later day stays as it is.
Result<DailyUsage> save_daily_usage(const DailyUsage& sent);

}  // namespace glimtra
