#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "view/text_rules.hpp"

namespace glimtra::view {
namespace {

TEST(HasVisibleText, TellsWhiteSpaceFromCharacters) {
    struct Case {
        std::string_view text;
        bool visible;
    };
    const Case cases[] = {
        {"", false},
        {" \t\r\n\v\f", false},
        {"\u00A0\u2003\u3000\u2028\u202F\u205F\u1680\u0085", false},
        {"  a ", true},
        {"\n\u00A0x", true},
        {"\u200B", true},  // zero-width space is not white space
        {"ğ", true},
        {"\xE2\x80", true},  // a cut-off sequence counts as visible
        {"\xFF", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(has_visible_text(c.text), c.visible) << '"' << c.text << '"';
    }
}

TEST(ReplaceAll, ReplacesEveryOccurrence) {
    EXPECT_EQ(replace_all("＋  Paste image", "＋", "+"), "+  Paste image");
    EXPECT_EQ(replace_all("Translate  →", "→", "›"), "Translate  ›");
    EXPECT_EQ(replace_all("→a→→", "→", "›"), "›a››");
    EXPECT_EQ(replace_all("no match", "→", "›"), "no match");
    EXPECT_EQ(replace_all("", "→", "›"), "");
}

}  // namespace
}  // namespace glimtra::view
