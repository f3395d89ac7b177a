#pragma once

#include <string>
#include <string_view>

namespace glimtra {

// Decodes the HTML standard's named and numeric character references; incomplete ones stay.
std::string decode_html_references(std::string_view text);

}  // namespace glimtra
