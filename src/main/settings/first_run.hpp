#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "main/settings/settings.hpp"

namespace glimtra {

// Reads one environment variable; nullopt when it is not set.
using VariableReader = std::function<std::optional<std::string>(const char* name)>;

// The interface language that the locale variables ask for, as gettext would choose it: the
// messages locale is the first non-empty of LC_ALL, LC_MESSAGES and LANG; unless that is C or
// POSIX, the entries of LANGUAGE come first. nullopt when none of them names one of the six.
std::optional<std::string_view> locale_language(const VariableReader& variables);

// The interface language of a Windows language id (LANGID, as GetUserDefaultUILanguage gives it):
// its primary language, whatever the region. nullopt when it is not one of the six.
std::optional<std::string_view> windows_language(unsigned short language_id);

// The settings of a first run (no settings file yet) for a user whose own language is
// `language`: it becomes the interface language, the language screen text is translated into
// and the language replies are written in. The other language stays English, or becomes Turkish
// for an English speaker, so that no mode translates a language into itself.
Settings first_run_settings(std::string_view language);

}  // namespace glimtra
