#include "main/app/usage.hpp"

#include <filesystem>

#include "main/app/version.hpp"
#include "main/settings/settings.hpp"

namespace glimtra {
namespace {

std::string version_line() { return "Glimtra Translator " + std::string(VERSION) + "\n"; }

std::string help_text() {
    return version_line() +
           "An always-on-top window that reads and translates game chat, and translates your replies.\n"
           "\n"
           "Usage: glimtra [--ui-smoke IMAGE]\n"
           "       glimtra -h | --help | -v | --version\n"
           "\n"
           "Options:\n"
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

CommandLineAnswer mistake(const std::string& what) {
    return {"glimtra: " + what + "; see 'glimtra --help'.\n", USAGE_ERROR};
}

}  // namespace

std::optional<CommandLineAnswer> command_line_answer(const std::vector<std::string>& args) {
    bool smoke = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") return CommandLineAnswer{help_text(), 0};
        if (arg == "-v" || arg == "--version") return CommandLineAnswer{version_line(), 0};
        if (arg == "--ui-smoke") {
            if (smoke) return mistake("--ui-smoke is given twice");
            if (i + 1 == args.size()) return mistake("--ui-smoke needs the path of a .png or .bmp picture");
            const std::string extension = std::filesystem::path(args[++i]).extension().string();
            if (extension != ".png" && extension != ".bmp") {
                return mistake("--ui-smoke writes a .png or .bmp picture, not '" + args[i] + "'");
            }
            smoke = true;
        } else if (arg.size() > 1 && arg.front() == '-') {
            return mistake("unknown option '" + arg + "'");
        } else {
            return mistake("unexpected argument '" + arg + "'");
        }
    }
    return std::nullopt;
}

}  // namespace glimtra
