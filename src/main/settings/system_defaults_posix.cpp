/*
 * Reads the settings folder's base and the desktop language from environment variables, afresh on
 * each call.
 */
#include "main/settings/system_defaults.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

#include "main/settings/first_run.hpp"

namespace glimtra {

std::filesystem::path user_settings_base() {
    for (const char* name : {"LOCALAPPDATA", "XDG_CONFIG_HOME"}) {
        const char* value = std::getenv(name);
        // A variable set to empty text counts as unset, so the search goes on; LOCALAPPDATA wins
        // over XDG_CONFIG_HOME.
        if (value != nullptr && *value != '\0') return value;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".config";
    }
    std::error_code error;
    auto temporary = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : temporary;
}

std::optional<std::string_view> system_language() {
    // locale_language gets a lookup function instead of calling getenv itself; nullopt stands for
    // an unset variable, while an empty one is passed on as empty text.
    return locale_language([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return value;
    });
}

}  // namespace glimtra
