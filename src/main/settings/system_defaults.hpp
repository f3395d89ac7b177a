#pragma once

// What the settings take from the system they run on; each system's system_defaults_*.cpp gives it.

#include <filesystem>
#include <optional>
#include <string_view>

namespace glimtra {

// The folder the program's settings folder goes into: $LOCALAPPDATA when set (tests set it), else
// the system's per-user folder (Windows: the Local AppData known folder; elsewhere
// $XDG_CONFIG_HOME or ~/.config), else the temporary folder.
std::filesystem::path user_settings_base();

// The interface language the user's desktop asks for, when it is one of the six.
std::optional<std::string_view> system_language();

}  // namespace glimtra
