/*
 * Finds the user's language, from locale variables or a Windows language id, and builds the
 * settings of a first run around it. Both lookups answer one of six language codes or nothing, and
 * first_run_settings turns a known code into matching language pairs. Variables are read through a
 * function the caller passes in, so the lookup does not itself touch the process environment.
 */
#include "main/settings/first_run.hpp"

#include <utility>

#include "main/text/catalogue.hpp"

namespace glimtra {
namespace {

// "de_DE.UTF-8", "de@euro", "de" name German; "C", "deu" or "" name none of the six.
std::optional<std::string_view> language_of_locale(std::string_view locale) {
    // Without a separator the search gives npos and substr keeps the whole text, so a bare "de"
    // works too.
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    for (const auto& known : LANGUAGES) {
        if (known.code == language) return known.code;
    }
    return std::nullopt;
}

bool is_c_locale(std::string_view locale) {
    return locale == "C" || locale == "POSIX" || locale.starts_with("C.");
}

}  // namespace

std::optional<std::string_view> locale_language(const VariableReader& variables) {
    std::string messages;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto value = variables(name); value && !value->empty()) {
            messages = std::move(*value);
            break;
        }
    }
    // This has to come before LANGUAGE is read: LANG=C with LANGUAGE=de gives nullopt, not German.
    if (messages.empty() || is_c_locale(messages)) return std::nullopt;
    if (const auto list = variables("LANGUAGE")) {
        std::string_view rest = *list;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            // Entries that name no known language are passed over, empty ones included: "fr:de"
            // gives "de".
            if (const auto language = language_of_locale(rest.substr(0, colon))) return language;
            rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        }
    }
    return language_of_locale(messages);
}

std::optional<std::string_view> windows_language(unsigned short language_id) {
    // Primary language ids (the low ten bits) of winnt.h's LANG_* constants.
    constexpr std::pair<unsigned short, std::string_view> PRIMARY[] = {
        {0x1f, "tr"}, {0x09, "en"}, {0x07, "de"}, {0x0a, "es"}, {0x10, "it"}, {0x16, "pt"},
    };
    // The bits above the low ten hold the region: 0x0c07 and 0x0407 both become 0x07, German.
    const unsigned short primary = language_id & 0x3ff;
    for (const auto& [id, code] : PRIMARY) {
        if (id == primary) return code;
    }
    return std::nullopt;
}

Settings first_run_settings(std::string_view language) {
    Settings settings = default_settings();
    if (!is_language_code(language)) return settings;
    const std::string own(language);
    const std::string other = own == "en" ? "tr" : "en";
    settings.app_language = own;
    // The two modes run in opposite directions. For "de", screen text goes from English to German
    // and replies from German to English; for "en" the other language is "tr".
    settings.image_source = other;
    settings.image_target = own;
    settings.text_source = own;
    settings.text_target = other;
    return settings;
}

}  // namespace glimtra
