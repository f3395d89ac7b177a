#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/screen/chat_lines.hpp"
#include "main/screen/new_rows.hpp"
#include "main/screen/settled_change.hpp"

namespace glimtra {
namespace {

using Lines = std::vector<std::string>;

TEST(ChatLines, SplitsAReadingIntoTrimmedLines) {
    EXPECT_EQ(split_chat_lines(""), Lines{});
    EXPECT_EQ(split_chat_lines(" \n\t\n"), Lines{});
    EXPECT_EQ(split_chat_lines("  [Kaya]: hi \r\n\n[Ilya]: hello\n"), (Lines{"[Kaya]: hi", "[Ilya]: hello"}));
}

TEST(ChatLines, SameLineAllowsAFewMisreadCharacters) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"[Kaya]: are you coming tonight?", "[Kaya]: are you coming tonight?", true},
        {"[Kaya]: are you coming tonight?", "[Kaya]: are yon coming tonigbt?", true},  // two letters
        {"[Kaya]: are you coming tonight?", "[Kaya] are you coming tonight ?", true},  // punctuation
        {"[Kaya]: are you coming tonight?", "[Kaya]: are you coming tomorrow?", false},
        {"[Kaya]: ok", "[Kaya]: no", false},  // short lines must match closely
        {"[Ilya]: see you at the gate", "[Kaya]: see you at the gate", true},
        {"[Ilya]: see you at the gate", "[Ilya]: meet me by the bridge", false},
        {"güle güle, yarın görüşürüz", "gule güle, yarın görüşürüz", true},
        {"", "", true},
        {"a", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(same_chat_line(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(same_chat_line(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

// Readings of one chat box one after another: what each reading adds.
TEST(ChatLines, NewLinesOfScrolledAndJitteredReadings) {
    struct Case {
        const char* what;
        Lines previous;
        Lines current;
        Lines fresh;
    };
    const Case cases[] = {
        {"first reading", {}, {"a: one", "b: two"}, {"a: one", "b: two"}},
        {"nothing changed", {"a: hello there", "b: general"}, {"a: hello there", "b: general"}, {}},
        {"a line appended below",
         {"a: hello there", "b: general"},
         {"a: hello there", "b: general", "c: kenobi"},
         {"c: kenobi"}},
        {"scrolled by one",
         {"a: line one", "b: line two", "c: line three"},
         {"b: line two", "c: line three", "d: line four"},
         {"d: line four"}},
        {"scrolled by two, read with jitter",
         {"a: line one is here", "b: line two is here", "c: line three is here"},
         {"c: llne three is hcre", "d: line four is here", "e: line five is here"},
         {"d: line four is here", "e: line five is here"}},
        {"the top line half scrolled out reads as junk",
         {"a: line one", "b: line two", "c: line three"},
         {"~ ,.- ~~", "c: line three", "d: line four"},
         {"d: line four"}},
        {"a new line equal to one that scrolled out",
         {"a: lol", "b: what happened"},
         {"b: what happened", "a: lol"},
         {"a: lol"}},
        {"the same line posted twice in a row",
         {"x: hi all", "a: lol"},
         {"x: hi all", "a: lol", "a: lol"},
         {"a: lol"}},
        {"a line above the first common one is old: the chat scrolled back",
         {"b: line two", "c: line three"},
         {"a: line one", "b: line two", "c: line three"},
         {}},
        {"a line the earlier reading missed",
         {"a: line one", "c: line three"},
         {"a: line one", "b: line two", "c: line three", "d: line four"},
         {"b: line two", "d: line four"}},
        {"a line misread beyond recognition in one reading is not new again",
         {"a: line one", "b: l1ne tw0 ##", "c: line three"},
         {"a: line one", "b: line two", "c: line three", "d: line four"},
         {"d: line four"}},
        {"the last line misread earlier, then read well",
         {"a: line one", "b: line two", "#: ?%$ &&"},
         {"b: line two", "c: line three", "d: line four"},
         {"d: line four"}},
        {"nothing in common: a new chat page",
         {"a: line one", "b: line two"},
         {"x: other page", "y: other talk"},
         {"x: other page", "y: other talk"}},
        {"neighbouring lines that look alike",
         {"m: line 11, meet me by the river", "m: line 12, meet me by the river", "m: line 13, meet me by the river"},
         {"m: line 12, meet me by the river", "m: line 13, meet me by the river", "m: line 14, meet me by the river"},
         {"m: line 14, meet me by the river"}},
        {"the chat was emptied", {"a: line one"}, {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(new_chat_lines(c.previous, c.current), c.fresh) << c.what;
}

TEST(SettledChange, AChangeIsReadOnceItStayedForOneMoreGrab) {
    using Grab = std::vector<std::uint8_t>;
    SettledChange change;
    const Grab a{1, 2, 3}, b{1, 2, 4}, c{9};
    // The first look counts as a change; a scroll in progress is read when it stops.
    const std::pair<Grab, bool> grabs[] = {{a, false}, {a, true}, {a, false}, {b, false}, {c, false},
                                           {b, false}, {b, true},  {b, false}, {c, false}, {c, true}};
    int n = 0;
    for (const auto& [grab, read] : grabs) {
        EXPECT_EQ(change.settled(grab), read) << "grab " << n;
        EXPECT_EQ(change.settling(), n == 0 || n == 3 || n == 4 || n == 5 || n == 8) << "grab " << n;
        ++n;
    }
}

// A picture one pixel wide whose rows have the given grey values.
ScreenImage column(std::vector<std::uint8_t> rows) {
    ScreenImage image{1, static_cast<std::uint32_t>(rows.size()), {}};
    for (const std::uint8_t value : rows) image.pixels.insert(image.pixels.end(), {value, value, value, 255});
    return image;
}

TEST(NewRows, FindsWhereTheRowsTheLastReadingDidNotSeeStart) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> before;
        std::vector<std::uint8_t> after;
        std::optional<std::uint32_t> first_new;
    };
    const Case cases[] = {
        {"a line appended below", {0, 1, 2, 0, 0, 0}, {0, 1, 2, 0, 3, 4}, 4},
        {"scrolled up by two rows", {0, 1, 2, 3, 4, 5}, {2, 3, 4, 5, 6, 7}, 4},
        {"scrolled up by one row, the new row like an old one", {5, 6, 7, 8}, {6, 7, 8, 5}, 3},
        {"unchanged", {1, 2, 3}, {1, 2, 3}, std::nullopt},
        {"changed all over", {1, 2, 3, 4}, {9, 8, 7, 6}, std::nullopt},
        {"changed at the top only", {1, 2, 3, 4}, {9, 2, 3, 4}, std::nullopt},
        {"another size", {1, 2, 3}, {1, 2, 3, 4}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(first_new_row(column(c.before), column(c.after)), c.first_new) << c.what;

    const ScreenImage cut = rows_from(column({1, 2, 3, 4}), 2);
    EXPECT_EQ(cut.height, 2u);
    EXPECT_EQ(cut.pixels, column({3, 4}).pixels);
    EXPECT_EQ(rows_from(column({1, 2}), 5).height, 0u);
}

}  // namespace
}  // namespace glimtra
