#pragma once

#include <optional>
#include <string>
#include <vector>

namespace glimtra {

// "--version" or "--help" as the first argument: the text to print instead of opening a window.
// Any other command line: nullopt, and the program starts as usual.
std::optional<std::string> information_request(const std::vector<std::string>& args);

}  // namespace glimtra
