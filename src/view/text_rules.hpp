#pragma once

#include <string>
#include <string_view>

namespace glimtra::view {

// Whether `text` (UTF-8) holds at least one character that is not Unicode white space.
// Bytes that do not form a valid character count as visible.
bool has_visible_text(std::string_view text);

// `text` with every occurrence of `from` replaced by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

}  // namespace glimtra::view
