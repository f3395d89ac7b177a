/*
 * Judges the command line and translates a start's command between its option, its enum value and
 * the word sent to a running copy. The COMMANDS table is the one source for options and words.
 * command_line_answer should come first: launch_command takes the first command option it meets
 * and checks nothing else. running_copy_name stands apart and derives a stable name from the
 * settings folder.
 */
#include "main/app/usage.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "main/app/version.hpp"
#include "main/settings/settings.hpp"

namespace glimtra {
namespace {

std::string version_line() { return "Glimtra Translator " + std::string(VERSION) + "\n"; }

// The settings path is looked up when the text is built, so the help shows the one that applies to
// this user and environment.
std::string help_text() {
    return version_line() +
           "An always-on-top window that reads and translates game chat, and translates your replies.\n"
           "\n"
           "Usage: glimtra [--capture | --repeat | --follow]\n"
           "       glimtra --ui-smoke IMAGE\n"
           "       glimtra -h | --help | -v | --version\n"
           "\n"
           "One copy runs at a time: starting the program again brings its window forward.\n"
           "\n"
           "Options:\n"
           "  --capture         do what Ctrl+Alt+C does, in the running copy (started first if none\n"
           "                    runs); bind these three to keys of your desktop where the program\n"
           "                    cannot take the keys itself (Wayland)\n"
           "  --repeat          do what Ctrl+Alt+R does\n"
           "  --follow          do what Ctrl+Alt+F does: start or stop following\n"
           "  --ui-smoke IMAGE  draw the window once with the built-in settings, save its picture to\n"
           "                    IMAGE (.png or .bmp) and a marker .txt beside it, then close; the variables\n"
           "                    GLIMTRA_PREVIEW_LANGUAGE, _WIDTH, _MODE, _DEMO and _SETTINGS shape it\n"
           "  -v, --version     print the version and exit\n"
           "  -h, --help        print this help and exit\n"
           "\n"
           "Keys:\n"
           "  Ctrl+Alt+C        capture a region of the screen and translate it (also while a game\n"
           "                    has the focus)\n"
           "  Ctrl+Alt+R        read the last captured region again\n"
           "  Ctrl+Alt+F        follow the last captured region: translate each new chat line as it\n"
           "                    appears; the same keys stop\n"
           "  Ctrl+V            over the window: translate the picture on the clipboard\n"
           "  Ctrl+Enter        translate the reply; in the recognized text, translate the\n"
           "                    corrected text again\n"
           "  Ctrl+Shift+Enter  the same, and copy the translation once it arrives\n"
           "  Ctrl+Shift+S      swap the source and target languages\n"
           "\n"
           "Settings: " + settings_paths().primary.string() + "\n"
           "  (in $LOCALAPPDATA/GlimtraTranslator when LOCALAPPDATA is set, else under\n"
           "  $XDG_CONFIG_HOME or ~/.config); on the first run the interface and target languages\n"
           "  follow LC_ALL, LC_MESSAGES, LANG or LANGUAGE when they name one of the six languages.\n"
           "Recognition data: the tesseract-ocr-LANG packages, read from $TESSDATA_PREFIX when set.\n";
}

// USAGE_ERROR is nonzero, which is what makes is_error() true for the answer.
CommandLineAnswer mistake(const std::string& what) {
    return {"glimtra: " + what + "; see 'glimtra --help'.\n", USAGE_ERROR};
}

// Ties a command to the option that asks for it and the word that names it; an empty option means
// that no argument selects the command.
struct CommandOption {
    LaunchCommand command;
    std::string_view option;
    std::string_view word;
};
// Show has to stay first, because command_word falls back to the front row.
constexpr std::array<CommandOption, 4> COMMANDS{{
    {LaunchCommand::Show, "", "show"},
    {LaunchCommand::Capture, "--capture", "capture"},
    {LaunchCommand::Repeat, "--repeat", "repeat"},
    {LaunchCommand::Follow, "--follow", "follow"},
}};

// The result points into COMMANDS, so it stays valid, and two equal pointers mean the same option.
// Empty options are skipped; otherwise an empty argument would match Show.
const CommandOption* command_option(std::string_view option) {
    for (const CommandOption& entry : COMMANDS) {
        if (!entry.option.empty() && entry.option == option) return &entry;
    }
    return nullptr;
}

}  // namespace

// The first decisive argument ends the reading: "--help --bogus" prints the help, but "--bogus
// --help" is a mistake.
std::optional<CommandLineAnswer> command_line_answer(const std::vector<std::string>& args) {
    bool smoke = false;
    const CommandOption* command = nullptr;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") return CommandLineAnswer{help_text(), 0};
        if (arg == "-v" || arg == "--version") return CommandLineAnswer{version_line(), 0};
        if (const CommandOption* option = command_option(arg)) {
            // Tested before the general clash below, so that a repeated option gets its own
            // message.
            if (command == option) return mistake(arg + " is given twice");
            if (command != nullptr) {
                return mistake(std::string(command->option) + " and " + arg + " cannot be given together");
            }
            command = option;
        } else if (arg == "--ui-smoke") {
            if (smoke) return mistake("--ui-smoke is given twice");
            if (i + 1 == args.size()) return mistake("--ui-smoke needs the path of a .png or .bmp picture");
            // Advancing i consumes the path, so it is not read as an option on the next round,
            // even when it begins with '-'. The extension must match exactly, as in
            // write_screenshot: "a.PNG" is refused.
            const std::string extension = std::filesystem::path(args[++i]).extension().string();
            if (extension != ".png" && extension != ".bmp") {
                return mistake("--ui-smoke writes a .png or .bmp picture, not '" + args[i] + "'");
            }
            smoke = true;
        } else if (arg.size() > 1 && arg.front() == '-') {
            // A lone "-" and an empty argument do not come here; they are reported as unexpected
            // arguments.
            return mistake("unknown option '" + arg + "'");
        } else {
            return mistake("unexpected argument '" + arg + "'");
        }
    }
    // Checked after the loop, so the answer is the same whichever of the two options comes first.
    if (smoke && command != nullptr) return mistake(std::string(command->option) + " does not go with --ui-smoke");
    return std::nullopt;
}

// Relies on command_line_answer having accepted args, which leaves at most one command option to
// find. A smoke run has none and gives Show.
LaunchCommand launch_command(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (const CommandOption* option = command_option(args[i])) return option->command;
    }
    return LaunchCommand::Show;
}

std::optional<CaptureRequest> capture_request_of(LaunchCommand command) {
    // Without a default label, compilers can warn when a new command is not handled here.
    switch (command) {
    case LaunchCommand::Capture: return CaptureRequest::SelectRegion;
    case LaunchCommand::Repeat: return CaptureRequest::ReadLastRegion;
    case LaunchCommand::Follow: return CaptureRequest::ToggleFollow;
    case LaunchCommand::Show: break;
    }
    return std::nullopt;
}

std::string_view command_word(LaunchCommand command) {
    for (const CommandOption& entry : COMMANDS) {
        if (entry.command == command) return entry.word;
    }
    // Reached only by a value without a row in COMMANDS, which then counts as "show".
    return COMMANDS.front().word;
}

// The match is exact, so "Capture" or an empty word gives nullopt.
std::optional<LaunchCommand> command_of_word(std::string_view word) {
    for (const CommandOption& entry : COMMANDS) {
        if (entry.word == word) return entry.command;
    }
    return std::nullopt;
}

// The folder is normalized as text only: "a/./b" and "a/b" give the same name, symbolic links are
// not resolved, and the folder need not exist. Changing the hash or the prefix would keep copies
// of differing builds from finding each other.
std::string running_copy_name(const std::filesystem::path& folder) {
    // FNV-1a: the same name from every build of the program.
    std::uint64_t hash = 14695981039346656037ull;
    for (const auto c : folder.lexically_normal().generic_u8string()) {
        // The product wraps modulo 2^64, as FNV-1a intends; unsigned arithmetic makes that well
        // defined.
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string name = "glimtra-";
    // Takes four bits at a time from the top and keeps leading zeros, so the name has 24
    // characters: 8 of prefix and 16 digits. The shift is signed so that the loop can end below
    // zero.
    for (int shift = 60; shift >= 0; shift -= 4) name += DIGITS[(hash >> shift) & 0xf];
    return name;
}

}  // namespace glimtra
