#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "view/text_rules.hpp"

namespace glimtra::view {
namespace {

TEST(ReplaceAll, ReplacesEveryOccurrence) {
    EXPECT_EQ(replace_all("＋  Paste image", "＋", "+"), "+  Paste image");
    EXPECT_EQ(replace_all("Translate  →", "→", "›"), "Translate  ›");
    EXPECT_EQ(replace_all("→a→→", "→", "›"), "›a››");
    EXPECT_EQ(replace_all("no match", "→", "›"), "no match");
    EXPECT_EQ(replace_all("", "→", "›"), "");
}

}  // namespace
}  // namespace glimtra::view
