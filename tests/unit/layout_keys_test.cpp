/*
 * Checks how shortcut_key maps a pressed key to the key whose shortcut should run, given the
 * character the key types and a callback telling whether the layout can type a given letter.
 * Layout simulates a keyboard: character supplies the second argument and types backs the
 * callback. The result is the key of the Latin letter typed, the key itself where the layout has
 * no such letter, or -1 where the letter is typed by another key.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "platform/shell/layout_keys.hpp"

namespace glimtra {
namespace {

// Takes lower-case a to z; GLFW numbers its letter keys consecutively, so an offset is enough.
int letter(char c) { return GLFW_KEY_A + (c - 'a'); }

// A layout as the characters of the US letter places it changes; the rest type their own letter.
struct Layout {
    // Indexed by US place; the values are UTF-8 strings because a letter such as ö takes two
    // bytes.
    std::map<char, std::string> changed;
    bool latin = true;
    std::string elsewhere;  // letters typed on keys outside the US letter places

    // An entry in changed wins over the latin flag, which decides just the places not listed.
    std::string character(int key) const {
        if (key < GLFW_KEY_A || key > GLFW_KEY_Z) return "";
        const char place = static_cast<char>('a' + (key - GLFW_KEY_A));
        if (const auto it = changed.find(place); it != changed.end()) return it->second;
        return latin ? std::string(1, place) : "\xD0\xB6";  // a Cyrillic letter
    }
    // Looks through elsewhere first, then all 26 places. With latin false and nothing changed, no
    // place gives a one-byte string, so the answer is false for every letter.
    bool types(char wanted) const {
        if (elsewhere.find(wanted) != std::string::npos) return true;
        for (char place = 'a'; place <= 'z'; ++place) {
            if (character(letter(place)) == std::string(1, wanted)) return true;
        }
        return false;
    }
};

TEST(ShortcutKey, FollowsTheLetterTheLayoutPutsOnTheKey) {
    const Layout us;
    const Layout german{{{'y', "z"}, {'z', "y"}}, true, ""};
    // Turkish F, partly: its bottom row and a few letters of interest.
    const Layout turkish_f{{{'z', "j"}, {'x', "\xC3\xB6"}, {'c', "v"}, {'v', "c"}, {'a', "u"}, {'u', "a"},
                            {'j', "\xC3\xBC"}, {'y', "\xC4\xB1"}, {'i', "n"}, {'n', "z"}, {'b', "\xC3\xA7"},
                            {'e', "\xC4\x9F"}, {'g', "\xC4\xB1"}, {'o', "r"}, {'r', "\xC4\xB1"}},
                           true,
                           "xqw"};
    const Layout dvorak{{{'x', "q"}, {'q', "'"}, {'i', "c"}, {'c', "j"}, {'v', "k"}, {'b', "x"},
                         {'f', "u"}, {'u', "g"}, {'k', "t"}, {'t', "y"}, {'y', "f"}, {'s', "o"}, {'o', "r"},
                         {'r', "p"}, {'p', "l"}, {'l', "n"}, {'n', "b"}, {'d', "e"}, {'e', "."}, {'h', "d"},
                         {'j', "h"}, {'g', "i"}, {'z', ";"}, {'w', ","}, {'m', "m"}, {'a', "a"}}, true, ""};
    const Layout russian{{}, false, ""};

    struct Case {
        const char* what;
        // A reference, so the layouts above must outlive the table.
        const Layout& layout;
        char place;  // the key pressed, by its US place
        int expected;
    };
    const Case cases[] = {
        {"US: unchanged", us, 'z', letter('z')},
        {"German: the key with z undoes", german, 'y', letter('z')},
        {"German: the key with y redoes", german, 'z', letter('y')},
        {"Turkish F: the key with a selects all", turkish_f, 'u', letter('a')},
        {"Turkish F: the key with c copies", turkish_f, 'v', letter('c')},
        {"Turkish F: the key with v pastes", turkish_f, 'c', letter('v')},
        {"Turkish F: o-umlaut on the US X does not cut", turkish_f, 'x', -1},
        {"Dvorak: the key with c copies", dvorak, 'i', letter('c')},
        {"Dvorak: the key with ' is no letter key", dvorak, 'q', -1},
        {"Dvorak: x's place types q", dvorak, 'x', letter('q')},
        {"Russian: no Latin letter, the place counts", russian, 'z', letter('z')},
        {"Russian: the place of C copies", russian, 'c', letter('c')},
    };
    for (const Case& c : cases) {
        const int key = letter(c.place);
        // On Turkish F the US V place types "c", which gives C. The X place types ö while x sits
        // elsewhere, which gives -1; falling back to the place there would let two keys cut.
        const int got = shortcut_key(key, c.layout.character(key), [&](char l) { return c.layout.types(l); });
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(ShortcutKey, LeavesOtherKeysAlone) {
    // Says yes to every letter, so a key that comes back unchanged below does so for another
    // reason than a layout without Latin letters.
    const auto none = [](char) { return true; };
    EXPECT_EQ(shortcut_key(GLFW_KEY_ENTER, "", none), GLFW_KEY_ENTER);
    EXPECT_EQ(shortcut_key(GLFW_KEY_1, "&", none), GLFW_KEY_1);
    EXPECT_EQ(shortcut_key(GLFW_KEY_SEMICOLON, "s", none), GLFW_KEY_S);  // Dvorak's s on the US ";"
    EXPECT_EQ(shortcut_key(GLFW_KEY_Z, "", none), GLFW_KEY_Z);  // unknown character: the place
}

}  // namespace
}  // namespace glimtra
