#pragma once

#include <functional>
#include <string_view>

namespace glimtra {

// The window system names letter keys by their place on a US keyboard; shortcuts (Ctrl + Z, C, V
// ...) follow the letter that the current layout puts on the key, as in every desktop program:
// - a key whose layout character is a Latin letter a-z becomes that letter's key;
// - a letter key whose character is something else keeps its place only when no key of the
//   layout types that place's letter (a Cyrillic or Greek layout); otherwise it is no letter key
//   at all (-1), so that Turkish F's "ö" on the US "X" never cuts.
// Other keys are left as they are. `character` is the layout's unshifted character of the key
// (UTF-8, empty when unknown); `layout_types` tells whether some key of the layout types a letter.
int shortcut_key(int key, std::string_view character, const std::function<bool(char letter)>& layout_types);

}  // namespace glimtra
