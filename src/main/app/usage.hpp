#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/screen/screen_capture.hpp"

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
// with their text; an unknown option, a stray argument, "--ui-smoke" without a .png or .bmp
// path, or two of --capture, --repeat and --follow (or one with --ui-smoke) is a one-line error
// naming --help. nullopt: the command line is good, start the window.
std::optional<CommandLineAnswer> command_line_answer(const std::vector<std::string>& args);

// What a start asks of the program: its window (brought forward when it already runs), and with
// --capture, --repeat or --follow also what the capture key, the repeat key or the follow key does.
enum class LaunchCommand { Show, Capture, Repeat, Follow };

// The command of a good command line (see command_line_answer).
LaunchCommand launch_command(const std::vector<std::string>& args);
// The capture key that the command stands for; none for Show.
std::optional<CaptureRequest> capture_request_of(LaunchCommand command);

// How a start names its command to the running copy ("show", "capture", ...), and back; an
// unknown word is nullopt.
std::string_view command_word(LaunchCommand command);
std::optional<LaunchCommand> command_of_word(std::string_view word);

// The name under which the one running copy for the settings in `folder` is found: starts with
// the same settings reach the same copy, others (another user, another settings folder) do not.
// Letters, digits and '-' only, short enough for any socket or pipe name.
std::string running_copy_name(const std::filesystem::path& folder);

}  // namespace glimtra
