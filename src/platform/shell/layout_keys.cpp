/*
 * Finds the letter key that a shortcut should see, trying the layout's character first and the
 * key's US place second.
 */
#include "platform/shell/layout_keys.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace glimtra {

int shortcut_key(int key, std::string_view character, const std::function<bool(char letter)>& layout_types) {
    if (character.size() == 1) {
        const char c = character.front();
        if (c >= 'a' && c <= 'z') return GLFW_KEY_A + (c - 'a');
        if (c >= 'A' && c <= 'Z') return GLFW_KEY_A + (c - 'A');
    }
    if (key < GLFW_KEY_A || key > GLFW_KEY_Z || character.empty()) return key;
    const char place = static_cast<char>('a' + (key - GLFW_KEY_A));
    // "я" on the US Z stays Z only if no key types "z".
    return layout_types(place) ? -1 : key;
}

}  // namespace glimtra
