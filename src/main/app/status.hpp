#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "main/failure.hpp"
#include "main/text/locale.hpp"

namespace glimtra {

// The status line: an interface-text key and the texts for its placeholders.
struct Status {
    std::string key;
    std::vector<std::string> args;

    friend bool operator==(const Status&, const Status&) = default;
};

// The only keys drawn as failures.
inline constexpr std::array<std::string_view, 13> ERROR_KEYS{
    "Failed",          "ServiceError", "SettingsNotSaved", "SettingsDiskFull", "NoConnection",
    "ServiceTimeout",  "CertificateError", "TooManyRequests", "DailyLimit",   "LimitSays",
    "ServiceRefused",  "UnreadableReply",  "ServiceSetup"};

inline bool is_error_key(std::string_view key) {
    return std::find(ERROR_KEYS.begin(), ERROR_KEYS.end(), key) != ERROR_KEYS.end();
}

inline Status status_of(const Failure& failure) { return {failure.key, failure.args}; }

inline std::string format_status(const LocaleTexts& texts, const Status& status) {
    return texts.format(status.key, status.args);
}

}  // namespace glimtra
