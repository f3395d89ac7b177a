#pragma once

#include <array>
#include <string_view>

namespace glimtra {

struct Language {
    std::string_view code;
    std::string_view display_name;  // in the language itself
};

// The six languages, in the order every language menu lists them.
inline constexpr std::array<Language, 6> LANGUAGES{{
    {"tr", "Türkçe"},
    {"en", "English"},
    {"de", "Deutsch"},
    {"es", "Español"},
    {"it", "Italiano"},
    {"pt", "Português"},
}};

constexpr bool is_language_code(std::string_view code) {
    for (const auto& language : LANGUAGES) {
        if (language.code == code) return true;
    }
    return false;
}

// The language's own name, or the text itself when it is not one of the six codes.
constexpr std::string_view display_name(std::string_view code) {
    for (const auto& language : LANGUAGES) {
        if (language.code == code) return language.display_name;
    }
    return code;
}

}  // namespace glimtra
