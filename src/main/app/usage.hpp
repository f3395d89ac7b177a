#pragma once

#include <optional>
#include <string>
#include <vector>

namespace glimtra {

// What the program answers instead of opening its window.
struct CommandLineAnswer {
    std::string text;  // printed as it stands: help and version on stdout, a mistake on stderr
    int exit_status = 0;
    bool is_error() const { return exit_status != 0; }
};

// Exit status of a mistake on the command line.
inline constexpr int USAGE_ERROR = 2;

// Reads the arguments in order (program path first). "-h"/"--help" and "-v"/"--version" answer
// with their text; an unknown option, a stray argument or "--ui-smoke" without a .png or .bmp
// path is a one-line error naming --help. nullopt: the command line is good, start the window.
std::optional<CommandLineAnswer> command_line_answer(const std::vector<std::string>& args);

}  // namespace glimtra
