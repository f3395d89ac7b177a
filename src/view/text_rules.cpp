/*
 * Literal substring replacement that builds a new string in one pass.
 */
#include "view/text_rules.hpp"

namespace glimtra::view {
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    // An empty pattern matches everywhere without advancing, so the loop would never end.
    if (from.empty()) return std::string(text);
    std::size_t pos = 0;
    while (true) {
        const std::size_t found = text.find(from, pos);
        if (found == std::string_view::npos) break;
        result.append(text.substr(pos, found - pos));
        result.append(to);
        // Inserted text is not searched again: "aa" to "a" turns "aaa" into "aa".
        pos = found + from.size();
    }
    result.append(text.substr(pos));
    return result;
}

}  // namespace glimtra::view
