#include "main/app/usage.hpp"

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
           "       glimtra --version | --help\n"
           "\n"
           "Options:\n"
           "  --ui-smoke IMAGE  draw the window once with the built-in settings, save its picture to\n"
           "                    IMAGE (.png or .bmp) and a marker .txt beside it, then close; the variables\n"
           "                    GLIMTRA_PREVIEW_LANGUAGE, _WIDTH, _MODE, _DEMO and _SETTINGS shape it\n"
           "  --version         print the version and exit\n"
           "  --help            print this help and exit\n"
           "Any other argument is ignored; \"--ui-smoke\" anywhere keeps the settings from being saved.\n"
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
           "  $XDG_CONFIG_HOME or ~/.config)\n";
}

}  // namespace

std::optional<std::string> information_request(const std::vector<std::string>& args) {
    if (args.size() < 2) return std::nullopt;
    if (args[1] == "--version") return version_line();
    if (args[1] == "--help") return help_text();
    return std::nullopt;
}

}  // namespace glimtra
