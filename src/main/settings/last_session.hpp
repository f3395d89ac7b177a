#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace glimtra {

// The mode and the unsent reply of the last run live in a small file of their own beside the
// settings file, so the settings file keeps its layout.
inline constexpr std::string_view LAST_SESSION_FILE_NAME = "last-session.json";

struct LastSession {
    bool reply_mode = false;  // "Mode": "reply", else "screen"
    std::string draft;        // the reply text as the user left it

    friend bool operator==(const LastSession&, const LastSession&) = default;
};

std::filesystem::path last_session_path();
// {"Mode": "screen" or "reply", "Draft": text}; a member that is missing or not one of these
// takes its default. nullopt for anything but such an object.
std::optional<LastSession> parse_last_session(std::string_view text);
std::string serialize_last_session(const LastSession& session);
// Nothing when the file is missing or unusable. Never writes or prints.
std::optional<LastSession> load_last_session();
// Writes nothing when any of `process_args` is exactly "--ui-smoke", as the settings do. Through
// a temporary file; a failure is silent (the settings' save reports on the standard error).
void save_last_session(const LastSession& session, std::span<const std::string> process_args);

}  // namespace glimtra
