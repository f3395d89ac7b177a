/*
 * Decides which interface-text keys count as failures by looking them up in one fixed list.
 */
#pragma once

#include <algorithm>
#include <array>

#include "main/failure.hpp"

namespace glimtra {

// The only keys drawn as failures.
inline constexpr std::array<TextKey, 14> ERROR_KEYS{
    "Failed",          "DiskFull",     "ServiceError", "SettingsNotSaved", "SettingsDiskFull", "NoConnection",
    "ServiceTimeout",  "CertificateError", "TooManyRequests", "DailyLimit",   "DailyLimitAgain",
    "ServiceRefused",  "UnreadableReply",  "ServiceSetup"};

// A linear search; adding a key also means raising the array's count, or the list no longer
// compiles.
inline bool is_error_key(TextKey key) { return std::find(ERROR_KEYS.begin(), ERROR_KEYS.end(), key) != ERROR_KEYS.end(); }

}  // namespace glimtra
