#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace glimtra {

// Nesting deeper than this is in none of the documents the program reads (its own small files,
// the translation service's replies).
inline constexpr std::size_t MAX_JSON_DEPTH = 64;

// The one way the program reads JSON: one value and nothing after it, with arrays and objects
// nested at most `max_depth` deep and no key given twice in any object; nullopt for anything else
// (invalid UTF-8 included). Parsing stops at a key given twice or a container too deep, before
// either costs memory or time.
std::optional<nlohmann::json> parse_strict_json(std::string_view text, std::size_t max_depth = MAX_JSON_DEPTH);

}  // namespace glimtra
