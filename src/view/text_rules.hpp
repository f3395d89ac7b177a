#pragma once

#include <string>
#include <string_view>

namespace glimtra::view {

// `text` with every occurrence of `from` replaced by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

}  // namespace glimtra::view
