#include <gtest/gtest.h>

#include <functional>
#include <ios>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>

#include "main/text/locale.hpp"
#include "view/chat_text.hpp"
#include "view/fonts.hpp"
#include "main/app/app.hpp"
#include "main/text/unicode_text.hpp"
#include "view/focus.hpp"
#include "view/status_bar.hpp"
#include "view/text_field.hpp"
#include "view/text_layout.hpp"
#include "view/view.hpp"
#include "view/widgets.hpp"

namespace glimtra::view {
namespace {

// Every grapheme cluster one unit wide.
const Advance ONE = [](std::string_view) { return 1.0f; };

std::string shown_lines(std::string_view text, float width) {
    std::string out;
    for (const TextLine& line : wrap_text(text, width, ONE)) {
        out += "[" + std::string(text.substr(line.begin, line.end - line.begin)) + "]";
    }
    return out;
}

TEST(WrapText, BreaksAfterSpacesAndKeepsTheTextWhole) {
    const struct {
        const char* text;
        float width;
        const char* lines;
    } cases[] = {
        {"", 10, "[]"},
        {"hello world", 20, "[hello world]"},
        {"hello world", 8, "[hello ][world]"},      // the space hangs at the end of its line
        {"hello   world", 8, "[hello   ][world]"},  // however many there are
        {"abcdefghij", 4, "[abcd][efgh][ij]"},      // a word wider than the line breaks inside
        {"one\ntwo", 20, "[one][two]"},
        {"one\n", 20, "[one][]"},
        {"a\n\nb", 20, "[a][][b]"},
        {"😀😀😀 x", 2, "[😀😀][😀 ][x]"},          // characters beyond U+FFFF are one character
        {"e\u0301e\u0301e\u0301", 2, "[e\u0301e\u0301][e\u0301]"},  // and so is a letter with its accent
        {"a\r\nb", 20, "[a][b]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown_lines(c.text, c.width), c.lines) << c.text;
        // Lines cover the text exactly: nothing added, nothing lost.
        std::string joined;
        for (const TextLine& line : wrap_text(c.text, c.width, ONE)) {
            joined += std::string(std::string_view(c.text).substr(line.begin, line.next - line.begin));
        }
        EXPECT_EQ(joined, c.text) << c.text;
    }
}

TEST(Caret, StandsBetweenGraphemeClustersAndFindsItsLine) {
    // A caret placed by x never lands inside a cluster: a letter with its accent, a skin tone.
    const std::string text = "cafe\u0301 \U0001F44D\U0001F3FD!";
    const TextLine whole = wrap_text(text, 100, ONE).front();
    const std::size_t expected[] = {0, 1, 2, 3, 6, 7, 15, 16};
    for (std::size_t x = 0; x < std::size(expected); ++x) {
        EXPECT_EQ(caret_at_x(text, whole, static_cast<float>(x), ONE).offset, expected[x]) << x;
        EXPECT_EQ(caret_x(text, whole, expected[x], ONE), static_cast<float>(x)) << x;
    }

    const std::string words = "hello world";
    const auto lines = wrap_text(words, 8, ONE);  // [hello ][world]
    EXPECT_EQ(line_of(lines, {6, false}), 1u);    // where the wrap is: the start of the next line
    EXPECT_EQ(line_of(lines, {6, true}), 0u);     // or, after End, the end of the first
    EXPECT_EQ(caret_at_x(words, lines[1], 2.4f, ONE).offset, 8u);
    EXPECT_EQ(caret_at_x(words, lines[0], 50.0f, ONE).offset, 6u);
    EXPECT_EQ(caret_x(words, lines[1], 9, ONE), 3.0f);
    EXPECT_EQ(previous_word(words, 11), 6u);
    EXPECT_EQ(next_word(words, 0), 6u);
}

// The text fields' font has every character chats use that the embedded font draws; none of
// them falls back to a box, in the text fields or at the conversation log's sizes.
TEST(Fonts, TextFieldsAndTheLogHaveTheGlyphsChatsUse) {
    ImGuiContext* context = ImGui::CreateContext();
    load_fonts();
    ImGuiIO& io = ImGui::GetIO();
    ASSERT_TRUE(io.Fonts->Build());
    const ImFont* field = font(17.0f);
    ASSERT_NE(field, io.FontDefault);
    const std::u16string_view chat_characters(u"aZğşıİÖçñß€₺♥★✓™ẞạỹ—…‹›«»„“”’·×→↑≠≤∞½²€£¥©®°±§¶•◆●■□▲♠♣♦☺☹☼♪✗✔✘✦❤ΩαβПривет"
                                              u"\u0301\u0307\u0308\u0327");
    for (const char16_t c : chat_characters) {
        EXPECT_NE(field->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << std::hex << static_cast<unsigned>(c);
    }
    for (const float size : {13.0f, 16.0f}) {
        const ChatFace face(size);
        for (const char16_t c : chat_characters) {
            EXPECT_TRUE(face.draws(c)) << size << " " << std::hex << static_cast<unsigned>(c);
        }
    }
    // Every size has the interface's own characters.
    for (const float size : {13.0f, 15.0f, 16.0f, 22.0f}) {
        for (const char16_t c : std::u16string_view(u"×—›·…ğşı₺→")) {
            EXPECT_NE(font(size)->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << size << " " << std::hex << static_cast<unsigned>(c);
        }
    }
    ImGui::DestroyContext(context);
}

// The interface's fonts in a GUI context of their own, for measuring text.
class Fonts {
public:
    Fonts() : context_(ImGui::CreateContext()) {
        prepare_interface();
        ImGui::GetIO().Fonts->Build();
    }
    ~Fonts() { ImGui::DestroyContext(context_); }
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

private:
    ImGuiContext* context_;
};

TEST(FitLines, CutsTheLastLineWithAnEllipsisThatFits) {
    const Fonts fonts;
    bool cut = true;
    EXPECT_EQ(fit_lines("Ready", 14, 200, 2, &cut), std::vector<std::string>{"Ready"});
    EXPECT_FALSE(cut);

    const std::string long_text = "çok uzun bir cümle ğüşıöç " + std::string(40, 'x') + " sonu";
    const auto lines = fit_lines(long_text, 14, 120, 2, &cut);
    EXPECT_TRUE(cut);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].ends_with("…")) << lines[1];
    for (const auto& line : lines) EXPECT_LE(text_size(line, 14).x, 120.0f) << line;
    EXPECT_TRUE(long_text.starts_with(lines[0])) << lines[0];
}

// Whatever a failure says, and in whichever language, the bar stays at two lines of text at the
// narrowest window; what is cut is in the tooltip.
TEST(StatusBar, TheLongestStatusTakesTwoLinesAtMost) {
    const Fonts fonts;
    const LocaleTable table = LocaleTable::embedded();
    const std::vector<std::string> args{
        std::string(300, 'W'),  // the service's words at their longest
        "tesseract-ocr-por",
        "/home/someone/a/rather/deep/folder/of/recognition/data/that/goes/on/tessdata",
    };
    constexpr float MIN_WIDTH = 480.0f;
    constexpr float two_lines = 2 * 14.0f + 2 * 13.0f;  // two lines of 14-point text and the padding
    const float with_short_note = lay_out_status("Ready", "Note", MIN_WIDTH, false).height;
    std::string longest;
    for (const auto& [code, texts] : table.languages()) {
        for (const auto& [key, text] : texts.entries()) {
            const std::string message = texts.format_of(key, args);
            if (message.size() > longest.size()) longest = message;
            for (const bool busy : {false, true}) {
                const StatusLayout layout = lay_out_status(message, std::nullopt, MIN_WIDTH, busy);
                EXPECT_LE(layout.message.size(), STATUS_LINES) << code << " " << key;
                EXPECT_LE(layout.height, two_lines) << code << " " << key;
            }
        }
        // With the fallback note the two lines are shared.
        const StatusLayout noted = lay_out_status(texts.format("ServiceError", {"HTTP 503"}),
                                                  texts.format("OcrFallback", args), MIN_WIDTH, false);
        EXPECT_EQ(noted.message.size() + noted.note.size(), STATUS_LINES) << code;
        EXPECT_EQ(noted.height, with_short_note) << code;
    }
    const StatusLayout layout = lay_out_status(longest, std::nullopt, MIN_WIDTH, false);
    EXPECT_TRUE(layout.cut) << longest;
    EXPECT_EQ(layout.height, two_lines);
    EXPECT_TRUE(layout.message.back().ends_with("…"));
}

// Every editable field takes at most MAX_MESSAGE_CHARS characters, however much is pasted into it
// and whatever it holds already; what is left out is reported, and a character is never split.
TEST(TextField, APasteTakesOnlyWhatFitsInTheLimit) {
    const Fonts fonts;
    static std::string clipboard;
    ImGuiIO& io = ImGui::GetIO();
    io.GetClipboardTextFn = [](void*) { return clipboard.c_str(); };
    io.DisplaySize = ImVec2(800.0f, 600.0f);
    io.DeltaTime = 1.0f / 60.0f;
    constexpr int V_KEY = 'V';  // the platform's number for the key
    io.KeyMap[ImGuiKey_V] = V_KEY;

    const std::size_t LIMIT = MAX_MESSAGE_CHARS;
    std::string words;
    while (words.size() < 8 * 1024 * 1024) words += "ğ word ";
    struct Case {
        const char* name;
        std::string held;
        std::string pasted;
        std::string result;
        bool cut;
    };
    const Case cases[] = {
        {"megabytes into an empty field", "", words, std::string(first_chars(words, LIMIT)), true},
        {"room for ten", std::string(LIMIT - 10, 'a'), "0123456789AB", std::string(LIMIT - 10, 'a') + "0123456789",
         true},
        {"exactly the room", std::string(LIMIT - 10, 'a'), "0123456789", std::string(LIMIT - 10, 'a') + "0123456789",
         false},
        {"carriage returns left out and not counted", std::string(LIMIT - 3, 'a'), "b\r\nc",
         std::string(LIMIT - 3, 'a') + "b\nc", false},
        {"a letter with its accent whole or not at all", std::string(LIMIT - 1, 'a'), "e\u0301",
         std::string(LIMIT - 1, 'a'), true},
        {"a full field", std::string(LIMIT, 'a'), "b", std::string(LIMIT, 'a'), true},
    };
    const auto frame = [](bool ctrl_v, const std::function<void()>& draw) {
        ImGuiIO& frame_io = ImGui::GetIO();
        frame_io.KeyCtrl = ctrl_v;
        frame_io.KeysDown[V_KEY] = ctrl_v;
        ImGui::NewFrame();
        focus::begin_frame();
        ImGui::Begin("fields");
        draw();
        ImGui::End();
        focus::end_frame();
        ImGui::EndFrame();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clipboard = c.pasted;
        std::string text = c.held;
        bool cut = false;
        frame(true, [&] {
            focus::take(ImGui::GetID(c.name));
            text_field(c.name, text, "", TextFieldLook{}, &cut);
        });
        frame(false, [] {});  // the keys go up
        EXPECT_EQ(text, c.result);
        EXPECT_EQ(cut, c.cut);
    }
}

// Undo goes back one edit at a time: a run of typing up to a new word, a selection replaced, a
// deletion, a paste. Steps written as "t:text" typed, "^A" Ctrl + A, "^Z" undo, "^Y" redo, "BS".
TEST(TextField, UndoStepsFollowTheEdits) {
    const Fonts fonts;
    static std::string clipboard = "pasted";
    ImGuiIO& io = ImGui::GetIO();
    io.GetClipboardTextFn = [](void*) { return clipboard.c_str(); };
    io.DisplaySize = ImVec2(800.0f, 600.0f);
    io.DeltaTime = 1.0f / 60.0f;
    const std::pair<ImGuiKey, int> keys[] = {{ImGuiKey_A, 'A'}, {ImGuiKey_Z, 'Z'}, {ImGuiKey_Y, 'Y'},
                                             {ImGuiKey_V, 'V'}, {ImGuiKey_Backspace, 8}};
    for (const auto& [key, code] : keys) io.KeyMap[key] = code;

    const struct {
        std::vector<std::string> steps;
        std::string result;
    } cases[] = {
        {{"t:one", "^A", "t:two", "^Z"}, "one"},
        {{"t:one", "^A", "t:two", "^Z", "^Z"}, ""},
        {{"t:one", "^A", "t:two", "^Z", "^Y"}, "two"},
        {{"t:one", "t: two", "^Z"}, "one"},
        {{"t:one", "t: two", "t: three", "^Z", "^Z"}, "one"},
        {{"t:one", "BS", "BS", "^Z"}, "on"},
        {{"t:one ", "^V", "^Z"}, "one "},
        {{"t:ab", "t:cd", "^Z"}, ""},
    };
    int field = 0;
    for (const auto& c : cases) {
        const std::string id = "undo-" + std::to_string(field++);  // a field of its own: no steps yet
        std::string text;
        const auto frame = [&](const std::string& step) {
            io.KeyCtrl = step.starts_with("^");
            for (const auto& [key, code] : keys) io.KeysDown[code] = false;
            if (step.starts_with("t:")) io.AddInputCharactersUTF8(step.c_str() + 2);
            if (step == "BS") io.KeysDown[8] = true;
            if (io.KeyCtrl) io.KeysDown[static_cast<unsigned char>(step[1])] = true;
            ImGui::NewFrame();
            focus::begin_frame();
            ImGui::Begin("fields");
            focus::take(ImGui::GetID(id.c_str()));
            text_field(id.c_str(), text, "", TextFieldLook{});
            ImGui::End();
            focus::end_frame();
            ImGui::EndFrame();
        };
        for (const std::string& step : c.steps) {
            frame(step);
            frame("");  // the keys go up
        }
        std::string steps;
        for (const std::string& step : c.steps) steps += step + " ";
        EXPECT_EQ(text, c.result) << steps;
    }
}

}  // namespace
}  // namespace glimtra::view
