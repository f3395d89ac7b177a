/*
 * Tests the path from grabs of a chat box to its messages. The text half splits a reading into
 * lines, matches lines that were misread, picks out those that are new and joins wrapped ones; the
 * picture half erases cursors, waits for a change to settle and finds where new rows begin. Most
 * tests loop over a table of cases and print the case's text when one fails, so a new case is
 * usually one more row. Pictures are built in memory at four bytes a pixel. The settling test
 * feeds one object a sequence of grabs, so the order of its steps matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/screen/chat_lines.hpp"
#include "main/screen/cursor_block.hpp"
#include "main/screen/new_rows.hpp"
#include "main/screen/settled_change.hpp"

namespace glimtra {
namespace {

using Lines = std::vector<std::string>;

TEST(ChatLines, SplitsAReadingIntoTrimmedLines) {
    EXPECT_EQ(split_chat_lines(""), Lines{});
    // Lines of nothing but white space vanish; they do not come back as empty strings.
    EXPECT_EQ(split_chat_lines(" \n\t\n"), Lines{});
    // The carriage return is trimmed along with the spaces, and the blank line between the two
    // messages leaves no entry.
    EXPECT_EQ(split_chat_lines("  [Kaya]: hi \r\n\n[Ilya]: hello\n"), (Lines{"[Kaya]: hi", "[Ilya]: hello"}));
}

// The tolerance depends on the length of the line: two wrong letters pass in a line of 31
// characters, but two differing letters in the 10 of "[Kaya]: ok" make it another line. Numbers
// are stricter, so 3 against 30 fails, while a digit inside a word, as in "com1ng" or "b0ss",
// still counts as a misread letter. Names get no special care: the same words from Ilya and Kaya
// match.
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
        // A line is old only when it is the same line: numbers are never taken for misreadings.
        {"m: line 11, meet me by the river", "m: line 12, meet me by the river", false},
        {"[12:30] Kaya: see you at the gate", "[12:31] Kaya: see you at the gate", false},
        {"Kaya: we need 3 potions for the boss", "Kaya: we need 30 potions for the boss", false},
        {"Kaya: we need 3 potions for the boss", "Kaya: we need 3 potlons for the b0ss", true},
        {"[Kaya]: are you coming tonight?", "[Kaya]: are you com1ng tonight?", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(same_chat_line(c.a, c.b), c.same) << c.a << " / " << c.b;
        // The answer must not depend on which reading came first, so each pair is also checked the
        // other way round.
        EXPECT_EQ(same_chat_line(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

// Readings of one chat box one after another: what each reading adds.
TEST(ChatLines, NewLinesOfScrolledAndJitteredReadings) {
    struct Case {
        const char* what;
        Lines previous;
        Lines current;
        // The lines expected to be reported as new, in the order they have in the current reading.
        Lines fresh;
    };
    // Lines that match in both readings act as anchors, and what lies between them decides. With
    // "one, three" before and "one, two, three, four" now, "two" fills a gap that was empty, so it
    // is new along with "four". If the earlier reading had junk in that gap, "two" is taken as the
    // better reading of the junk and only "four" is new. The same holds at the end: after "two,
    // junk", the lines "two, three, four" add just "four".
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
        {"lines that differ only in their numbers, seen after a pause",
         {"bot: wave 11 cleared", "bot: wave 12 cleared"},
         {"bot: wave 18 cleared", "bot: wave 19 cleared"},
         {"bot: wave 18 cleared", "bot: wave 19 cleared"}},
    };
    for (const Case& c : cases) EXPECT_EQ(new_chat_lines(c.previous, c.current), c.fresh) << c.what;
}

TEST(ChatLines, SpeakerPrefixes) {
    // A prefix may be a name in brackets, a name before a colon, or either of these after a time
    // or a guild tag.
    for (const char* line : {"[Kaya]: hi", "<Mira> hello", "(12:30) Tarik: ok", "Kaya: hi", "Mira Stone: hi",
                             "12:30 Kaya: hi", "[Guild][Kaya] hi"}) {
        EXPECT_TRUE(has_speaker_prefix(line)) << line;
    }
    // A colon alone is not enough: six words stand before it in "so we went there and then: no",
    // against two in "Mira Stone: hi". The lone "[" never closes, and "[]" closes around no name.
    for (const char* line : {"e al mercato?", "", "[", "so we went there and then: no",
                             "[] empty"}) {
        EXPECT_FALSE(has_speaker_prefix(line)) << line;
    }
}

// The messages of a reading. Shapes: left and right of each line (the tops follow each other);
// a line read unsurely is marked.
TEST(ChatLines, WrappedLinesJoinIntoTheirMessage) {
    struct Line {
        const char* text;
        // The edges default to zero so that cases without shapes can give the text alone.
        int left = 0;
        int right = 0;
        bool sure = true;
    };
    struct Case {
        const char* what;
        std::vector<Line> lines;
        // When false, the shapes are withheld and lines can be joined by their prefixes only.
        bool shaped;
        Lines messages;
    };
    // The right edge tells whether a line was full. In the terminal cases a full line ends at 200:
    // "[Luca]: e quanto val" has 20 characters and reaches it, so "val" and "e" join without a
    // space. "[Tarik]: so we went" ends at 190, one column short, so the cut fell on a space and
    // one is put back. "[Tarik]: we all went" is full, but the next line starts at 10 and not at
    // 0, which shows the space there.
    const Case cases[] = {
        {"prefixed chat, no shapes: a line without a prefix continues the message",
         {{"[Kaya]: is the sword worth much"}, {"at the market?"}, {"[Mira]: no"}},
         false,
         {"[Kaya]: is the sword worth much at the market?", "[Mira]: no"}},
        {"prefixed chat wrapped at a space, flush with the margin",
         {{"[Kaya]: we went to the old tower and", 9, 380}, {"farmed it twice", 9, 160}, {"[Mira]: nice", 9, 120}},
         true,
         {"[Kaya]: we went to the old tower and farmed it twice", "[Mira]: nice"}},
        {"prefixed chat wrapped with a hanging indent",
         {{"Kaya: we went to the old tower and", 9, 300}, {"farmed it twice", 40, 190}, {"Mira: nice", 9, 110}},
         true,
         {"Kaya: we went to the old tower and farmed it twice", "Mira: nice"}},
        {"a short line without a prefix is a line of its own: nothing was wrapped",
         {{"[Kaya]: are you coming tonight? we need a healer", 9, 380}, {"[Mira]: yes", 9, 100},
          {"Server restarts soon", 9, 180}, {"[Kaya]: ok", 9, 90}},
         true,
         {"[Kaya]: are you coming tonight? we need a healer", "[Mira]: yes", "Server restarts soon", "[Kaya]: ok"}},
        // A terminal of 20 columns, 10 pixels each.
        {"a terminal cut a word at the edge: joined without a space",
         {{"[Luca]: e quanto val", 0, 200}, {"e al mercato?", 0, 130}, {"[Mira]: twice yester", 0, 200},
          {"day", 0, 30}, {"[Kaya]: ok, see you.", 0, 200}},
         true,
         {"[Luca]: e quanto vale al mercato?", "[Mira]: twice yesterday", "[Kaya]: ok, see you."}},
        {"a terminal cut at a space, at the end of the line or at the start of the next",
         {{"[Tarik]: so we went", 0, 190}, {"farmed it twice", 0, 150}, {"[Tarik]: we all went", 0, 200},
          {"back to town", 10, 130}},
         true,
         {"[Tarik]: so we went farmed it twice", "[Tarik]: we all went back to town"}},
        {"no prefixes: joined where the line before reached the edge and did not end a sentence",
         {{"we went to the old tower and then", 9, 380}, {"farmed it twice", 9, 160}, {"Nice.", 9, 50},
          {"See you at the gate.", 9, 200}, {"Bring potions", 9, 130}},
         true,
         {"we went to the old tower and then farmed it twice", "Nice.", "See you at the gate.", "Bring potions"}},
        {"no prefixes and no shapes: every line is a message", {{"one line"}, {"another line"}}, false,
         {"one line", "another line"}},
        {"lines the reader is unsure of are no messages",
         {{"x——", 0, 40, false}, {"[Kaya]: hello there", 9, 200}, {"a a EZ", 9, 60, false}, {"[Mira]: hi", 9, 100}},
         true,
         {"[Kaya]: hello there", "[Mira]: hi"}},
    };
    for (const Case& c : cases) {
        std::string text;
        std::vector<LineShape> shapes;
        int top = 0;
        for (const Line& line : c.lines) {
            text += std::string(line.text) + "\n";
            // The values go in by position: left, top, right, bottom, sure. Each shape belongs to
            // the text line with the same index, so text and shapes must grow together. Lines are
            // 16 pixels tall and 18 apart, which leaves a gap of two.
            shapes.push_back({line.left, top, line.right, top + 16, line.sure});
            top += 18;
        }
        if (!c.shaped) shapes.clear();
        // Unsure lines are passed in like the others, so dropping them, and not gluing them to the
        // message before, is left to the call under test.
        EXPECT_EQ(chat_messages(text, shapes), c.messages) << c.what;
    }
}

// A picture of '.' (the ground) and letters, each letter a colour; one character a pixel.
ScreenImage drawn(const std::vector<std::string>& rows) {
    // The width comes from the first row, so there must be at least one row and all must be
    // equally long.
    ScreenImage image{static_cast<std::uint32_t>(rows[0].size()), static_cast<std::uint32_t>(rows.size()), {}};
    for (const std::string& row : rows) {
        for (const char c : row) {
            // A letter's grey is its character code, so different letters get different greys, and
            // none of those used here equals the ground's 20.
            const auto v = static_cast<std::uint8_t>(c == '.' ? 20 : c);
            image.pixels.insert(image.pixels.end(), {v, v, v, 255});
        }
    }
    return image;
}

TEST(CursorBlock, PaintsOverACursorsBlockOrOutlineAndNothingElse) {
    // A block (x) and an outline (o) of a character cell, each standing alone; a block that
    // touches more of its colour (w: a glyph's stroke), one too small (s), a bar (b) and an
    // outline around something of its own colour (o within O's colour) stay.
    const std::vector<std::string> rows = {
        "....................................",
        ".xxxx..oooo..wwww.....ss..b.........",
        ".xxxx..o..o..wwww.....ss..b.........",
        ".xxxx..o..o..wwww.....ss..b.........",
        ".xxxx..o..o..wwww.....ss..b.........",
        ".xxxx..o..o..wwww.....ss..b.........",
        ".xxxx..o..o..wwww.....ss..b.........",
        ".xxxx..o..o..wwwww....ss..b.........",
        ".xxxx..oooo..wwww.....ss..b.........",
        "....................................",
    };
    ScreenImage image = drawn(rows);
    // The two are the x block, 4 wide and 8 tall, and the o outline of the same size. The w block
    // has that size too, but one extra pixel in its seventh row joins it to something larger.
    EXPECT_EQ(erase_cursor_blocks(image), 2);
    std::vector<std::string> kept = rows;
    for (std::string& row : kept) {
        for (char& c : row) {
            if (c == 'x' || c == 'o') c = '.';
        }
    }
    // The erased pixels must take exactly the ground's colour, and the remaining shapes must be
    // unchanged to the byte.
    EXPECT_EQ(image.pixels, drawn(kept).pixels);

    // A letter's stroke drawn without smoothing, as narrow for its height as "I" is, stays.
    std::vector<std::string> letter(15, "....IIII....");
    // Blanking the first and last of 15 rows leaves a stroke 4 wide and 13 tall, free on all
    // sides. It is as wide as the x block above, so its height alone sets it apart.
    letter.front() = letter.back() = "............";
    ScreenImage stroke = drawn(letter);
    EXPECT_EQ(erase_cursor_blocks(stroke), 0);

    ScreenImage none{0, 0, {}};
    EXPECT_EQ(erase_cursor_blocks(none), 0);
}

TEST(SettledChange, AChangeIsReadOnceItStayedForOneMoreGrab) {
    using Grab = std::vector<std::uint8_t>;
    SettledChange change;
    // One byte separates b from a, while c also differs in length.
    const Grab a{1, 2, 3}, b{1, 2, 4}, c{9};
    // The first look counts as a change; a scroll in progress is read when it stops.
    const std::pair<Grab, bool> grabs[] = {{a, false}, {a, true}, {a, false}, {b, false}, {c, false},
                                           {b, false}, {b, true},  {b, false}, {c, false}, {c, true}};
    int n = 0;
    for (const auto& [grab, read] : grabs) {
        // Grab 5 shows b again, but c came between, so b has not yet stayed and is read at grab 6.
        // Grabs 2 and 7 repeat something already read and give false.
        EXPECT_EQ(change.settled(grab), read) << "grab " << n;
        // Ask this after settled() has taken the grab: it is true just for the grabs that differ
        // from the one before, here 0, 3, 4, 5 and 8.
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
        // Empty when no start can be named: nothing changed, nothing matches, the change is at the
        // top, or the sizes differ.
        std::optional<std::uint32_t> first_new;
    };
    // Scrolling from 0..5 to 2..7 lines up the last four old rows with the first four new ones, so
    // new rows start at 4. In the third case 6, 7, 8 line up and the start is 3, although the last
    // row's value 5 also occurs in the old picture.
    const Case cases[] = {
        {"a line appended below", {0, 1, 2, 0, 0, 0}, {0, 1, 2, 0, 3, 4}, 4},
        {"scrolled up by two rows", {0, 1, 2, 3, 4, 5}, {2, 3, 4, 5, 6, 7}, 4},
        {"scrolled up by one row, the new row like an old one", {5, 6, 7, 8}, {6, 7, 8, 5}, 3},
        {"unchanged", {1, 2, 3}, {1, 2, 3}, std::nullopt},
        {"changed all over", {1, 2, 3, 4}, {9, 8, 7, 6}, std::nullopt},
        {"changed at the top only", {1, 2, 3, 4}, {9, 2, 3, 4}, std::nullopt},
        {"another size", {1, 2, 3}, {1, 2, 3, 4}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(first_new_row(row_signatures(column(c.before)), row_signatures(column(c.after))), c.first_new) << c.what;
    }
    // Two by two pixels need 16 bytes and only 3 are given, so the result is no signatures at all.
    EXPECT_EQ(row_signatures(ScreenImage{2, 2, {1, 2, 3}}), std::vector<std::uint64_t>{}) << "a short buffer";

    // A large box (3400 x 2200) whose rows are all alike but for a band: its signatures are
    // compared, not its pixels, so the search for a shift stays cheap.
    ScreenImage large{3400, 2200, std::vector<std::uint8_t>(std::size_t{3400} * 2200 * 4, 40)};
    // Must be taken before the loop, which changes the same picture in place.
    const auto before = row_signatures(large);
    // Starts at the first byte of row 2100 and runs to the end, so the last 100 rows change.
    for (std::size_t at = std::size_t{2100} * 3400 * 4; at < large.pixels.size(); ++at) large.pixels[at] = 200;
    // As the old rows are all alike, any shift from 0 to 100 rows matches the same 2100 rows, so
    // the answer does not hang on which shift is chosen.
    EXPECT_EQ(first_new_row(before, row_signatures(large)), 2100u);

    const ScreenImage cut = rows_from(column({1, 2, 3, 4}), 2);
    EXPECT_EQ(cut.height, 2u);
    EXPECT_EQ(cut.pixels, column({3, 4}).pixels);
    // A start past the end gives an empty picture; a plain unsigned 2 - 5 would wrap to a huge
    // height.
    EXPECT_EQ(rows_from(column({1, 2}), 5).height, 0u);
}

}  // namespace
}  // namespace glimtra
