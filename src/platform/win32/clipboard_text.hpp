#pragma once

#include <span>
#include <string>
#include <string_view>

namespace glimtra {

// CF_UNICODETEXT (all of the clipboard's buffer) as UTF-8, with LF line breaks; a lone surrogate
// becomes U+FFFD. Its NULs, the closing one and any a hostile owner put inside, go as in every
// text from outside (clean_utf8): none at either end, a space for each run between words.
std::string text_from_clipboard(std::span<const wchar_t> units);

// UTF-8 as CF_UNICODETEXT with CR LF line breaks, without its NUL; a malformed byte becomes
// U+FFFD and a NUL, which would end the text there, is left out.
std::wstring text_for_clipboard(std::string_view text);

}  // namespace glimtra
