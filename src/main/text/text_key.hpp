#pragma once

#include <algorithm>
#include <ostream>
#include <string_view>

#include "main/text/text_keys.hpp"  // TEXT_KEYS, made from resources/locale.json

namespace glimtra {

// A key of the interface-text table. It is made only from a key the table holds, and that is
// checked while compiling: naming a key the table lacks fails the build.
class TextKey {
public:
    consteval TextKey(const char* name) : name_(name) {
        if (std::find(TEXT_KEYS.begin(), TEXT_KEYS.end(), name_) == TEXT_KEYS.end()) {
            throw "not a key of the interface texts (resources/locale.json)";
        }
    }

    constexpr std::string_view name() const { return name_; }

    friend constexpr bool operator==(TextKey, TextKey) = default;
    friend std::ostream& operator<<(std::ostream& out, TextKey key) { return out << key.name(); }

private:
    std::string_view name_;
};

}  // namespace glimtra
