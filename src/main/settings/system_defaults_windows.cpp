/*
 * Asks Windows for the per-user settings base and the interface language, with the environment
 * variable taking precedence for the folder.
 */
#include "main/settings/system_defaults.hpp"

#include <cwchar>
#include <cstdlib>
#include <system_error>

#include "main/settings/first_run.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace glimtra {

std::filesystem::path user_settings_base() {
    // Wide, so that a user name outside the ANSI code page survives.
    if (const wchar_t* value = _wgetenv(L"LOCALAPPDATA"); value != nullptr && *value != L'\0') return value;
    PWSTR folder = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK) {
        std::filesystem::path path(folder);
        // The path has copied the text, so the system's buffer can be released before returning.
        CoTaskMemFree(folder);
        return path;
    }
    // The buffer must be released after a failed call too; null is accepted.
    CoTaskMemFree(folder);
    std::error_code error;
    return std::filesystem::temp_directory_path(error);
}

std::optional<std::string_view> system_language() { return windows_language(GetUserDefaultUILanguage()); }

}  // namespace glimtra
