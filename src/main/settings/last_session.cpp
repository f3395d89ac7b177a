/*
 * Carries the mode and the unsent reply from one run to the next in a small JSON file. Parsing is
 * lenient inside an object, so one odd member does not cost the other. The save measures its text
 * before writing, because the file has to stay within the size that loading accepts.
 */
#include "main/settings/last_session.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "main/json/strict_json.hpp"
#include "main/settings/settings.hpp"
#include "main/settings/small_file.hpp"

namespace glimtra {

std::filesystem::path last_session_path() {
    return settings_paths().primary.parent_path() / LAST_SESSION_FILE_NAME;
}

std::optional<LastSession> parse_last_session(std::string_view text) {
    const auto document = parse_strict_json(text);
    if (!document || !document->is_object()) return std::nullopt;
    LastSession session;
    const auto mode = document->find("Mode");
    // Comparing a JSON value with a string is false for any other type, so a Mode of 5 means
    // screen mode and throws nothing.
    session.reply_mode = mode != document->end() && *mode == "reply";
    const auto draft = document->find("Draft");
    if (draft != document->end() && draft->is_string()) session.draft = draft->get<std::string>();
    return session;
}

std::string serialize_last_session(const LastSession& session) {
    nlohmann::ordered_json document;
    document["Mode"] = session.reply_mode ? "reply" : "screen";
    document["Draft"] = session.draft;
    // By default dump throws on invalid UTF-8. The replace handler puts U+FFFD in place of broken
    // bytes, so a damaged draft can still be saved.
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<LastSession> load_last_session() {
    const auto text = read_small_file(last_session_path());
    if (!text) return std::nullopt;
    return parse_last_session(*text);
}

void save_last_session(const LastSession& session, std::span<const std::string> process_args) {
    if (std::ranges::find(process_args, std::string_view("--ui-smoke")) != process_args.end()) return;
    const auto path = last_session_path();
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return;
    // The limit applies to this text, not to the draft, because escaping adds bytes: a line break
    // in the draft takes two.
    std::string text = serialize_last_session(session);
    // A draft too long for the file to be read back would lose the mode as well: keep the mode.
    if (text.size() > MAX_SMALL_FILE_BYTES) text = serialize_last_session({session.reply_mode, {}});
    replace_file(path, text);
}

}  // namespace glimtra
