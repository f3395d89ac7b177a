/*
 * Checks the interface texts at three levels: looking up and formatting single texts, the embedded
 * table of six languages, and the parser that accepts or rejects a document of that form. The
 * embedded tests share one table built on first use, while the parser tests assemble small JSON
 * documents with document and PLAIN and then spoil one detail at a time. A parse yields either a
 * LocaleTable or a Message, so each test checks which one it holds before taking it out. The last
 * tests cover language names, language codes and the keys that count as errors.
 */
#include <algorithm>
#include <array>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "main/app/status.hpp"
#include "main/text/text_keys.hpp"
#include "main/text/catalogue.hpp"
#include "main/text/locale.hpp"

namespace glimtra {
namespace {

using TextMap = std::map<std::string, std::string, std::less<>>;

// Built once, on the first call, and kept until the program ends, so tests may hold references
// into it.
const LocaleTable& table() {
    static const LocaleTable embedded = LocaleTable::embedded();
    return embedded;
}

// Sorted, because a translation may name its placeholders in another order than English does.
// Repeats are kept: "{0} and {1}, again {0}" gives {0}, {0}, {1}, which lets a caller find doubled
// ones.
std::vector<std::string> placeholders_in(const std::string& text) {
    static const std::regex placeholder(R"(\{\d+\})");
    std::vector<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it) {
        found.push_back(it->str());
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST(LocaleTexts, TextIsStoredTextOrTheKeyItself) {
    const LocaleTexts texts(TextMap{{"Padded", "  kept as stored \n"}});
    EXPECT_EQ(texts.text_of("Padded"), "  kept as stored \n");
    // Lookup is case-sensitive, and a key that is not found comes back as its own text, so a
    // missing entry shows up on screen instead of failing.
    EXPECT_EQ(texts.text_of("padded"), "padded");
    EXPECT_EQ(texts.text_of(""), "");
    for (const auto& [code, language] : table().languages()) {
        EXPECT_EQ(language.text_of("NoSuchKey"), "NoSuchKey") << code;
    }
}

// Argument number i replaces every {i} in a pass of its own, working on the result of the pass
// before. Thus "x{1}" put in for {0} is itself filled by the second pass, giving "xy", whereas
// "{0}{0}" put in for {0} stays, because its pass does not read its own insertions again.
TEST(LocaleTexts, FormatReplacesPlaceholdersPassByPass) {
    const LocaleTexts& english = table().texts("en");
    const LocaleTexts custom(TextMap{{"Pair", "{0} and {1}, again {0}"}, {"Self", "<{0}>"}});
    struct Case {
        const LocaleTexts* texts;
        std::string_view key;
        std::vector<std::string> args;
        std::string expected;
    };
    // Placeholders without an argument stay visible, surplus arguments are dropped, and an unknown
    // key is formatted as if it were the text. The Windows wording of OcrFallback has no {2}, so
    // its third argument goes unused there.
    const std::vector<Case> cases{
        {&english, "Failed", {}, "Operation failed: {0}"},
        {&english, "Failed", {"Worker stopped"}, "Operation failed: Worker stopped"},
        {&english, "Failed", {"Worker stopped", "ignored"}, "Operation failed: Worker stopped"},
#if defined(_WIN32)
        {&english, "OcrFallback", {"Türkçe", "English", "tesseract-ocr-tur"},
         "No recognition data for Türkçe; read with English. Reinstalling Glimtra Translator brings it back."},
#else
        {&english, "OcrFallback", {"Türkçe", "English", "tesseract-ocr-tur"},
         "No recognition data for Türkçe; read with English. For better results: sudo apt install tesseract-ocr-tur"},
#endif
        {&english, "Missing {0}", {"x"}, "Missing x"},
        {&custom, "Pair", {"a"}, "a and {1}, again a"},
        {&custom, "Pair", {"x{1}", "y"}, "xy and y, again xy"},
        {&custom, "Self", {"{0}{0}"}, "<{0}{0}>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.texts->format_of(c.key, c.args), c.expected) << c.key;
    }
}

TEST(EmbeddedLocale, HoldsTheSixLanguagesWithTheSameKeysInTableOrder) {
    // Must stop the test on a mismatch, since the loop indexes both lists with the same counter.
    ASSERT_EQ(table().languages().size(), LANGUAGES.size());
    for (std::size_t i = 0; i < LANGUAGES.size(); ++i) {
        EXPECT_EQ(table().languages()[i].first, LANGUAGES[i].code);
        EXPECT_EQ(table().languages()[i].second.entries().size(), TEXT_KEYS.size());
    }

    // Every language has the keys the code is checked against, in the same order as the first.
    const auto document = nlohmann::ordered_json::parse(embedded_locale_document());
    // Filled by the first language and compared with all the others. The ordered JSON type matters
    // here: the library's default type sorts the members of an object and would hide a difference
    // in order.
    std::vector<std::string> first_order;
    for (const auto& [code, texts] : document.items()) {
        std::vector<std::string> keys;
        for (const auto& [key, text] : texts.items()) keys.push_back(key);
        if (first_order.empty()) first_order = keys;
        EXPECT_EQ(keys, first_order) << code;
        // Sorting comes after the order check, which it would make meaningless. The comparison
        // that follows walks both lists in step, so it also requires TEXT_KEYS to be in sorted
        // order.
        std::sort(keys.begin(), keys.end());
        EXPECT_TRUE(std::equal(keys.begin(), keys.end(), TEXT_KEYS.begin(), TEXT_KEYS.end())) << code;
    }
}

TEST(EmbeddedLocale, EveryLanguageKeepsPlaceholdersAndDecorations) {
    const LocaleTexts& english = table().texts("en");
    for (const auto& [code, texts] : table().languages()) {
        SCOPED_TRACE(code);
        for (std::string_view key : TEXT_KEYS) {
            const std::string text(texts.text_of(key));
            const auto found = placeholders_in(text);
            EXPECT_EQ(found, placeholders_in(std::string(english.text_of(key)))) << key;
            // In a sorted list equal entries are neighbours, so this finds a placeholder used
            // twice in one text, even if English repeats it too.
            EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end()) << key;
            // No text sends its user to another system's settings or keys: the Windows texts are
            // the "@windows" ones, and only they name Windows' own keys.
            const bool windows_text = std::string_view(key).ends_with("@windows");
#if defined(_WIN32)
            // True for every key, because on Windows a plain key can yield the Windows wording:
            // NoImage then mentions Win + Shift + S.
            const bool shown_on_windows = true;
#else
            // Elsewhere the key name decides, so a plain key must not mention the Win key.
            const bool shown_on_windows = windows_text;
#endif
            if (!shown_on_windows) {
                EXPECT_EQ(text.find("Win +"), std::string::npos) << key;
            }
            if (windows_text) {
                EXPECT_EQ(text.find("sudo apt"), std::string::npos) << key;
            }
            EXPECT_EQ(text.find("Windows"), std::string::npos) << key;
        }
        const std::string fallback(texts.text("OcrFallback"));
        // The language that was asked for is named before the one used instead. If {0} were
        // absent, find would return npos, the largest value, and the comparison would fail.
        EXPECT_LT(fallback.find("{0}"), fallback.find("{1}"));
        EXPECT_TRUE(texts.text("Paste").starts_with("＋  "));
        // Together with the line above this fixes the gap at exactly two spaces; the arrow in
        // Translate is held to the same rule at the other end.
        EXPECT_FALSE(texts.text("Paste").starts_with("＋   "));
        EXPECT_TRUE(texts.text("Translate").ends_with("  →"));
        EXPECT_FALSE(texts.text("Translate").ends_with("   →"));

        const std::string_view privacy = texts.text("Privacy");
        // One line break that is neither first nor last means two lines, both with content.
        EXPECT_EQ(std::count(privacy.begin(), privacy.end(), '\n'), 1);
        EXPECT_FALSE(privacy.starts_with('\n') || privacy.ends_with('\n'));
        EXPECT_NE(privacy.find("MyMemory"), std::string_view::npos);
    }
}

// Compares whole texts byte for byte, so a changed space, dash or ellipsis fails. Nothing is
// formatted here, which is why {0} to {2} remain in the expected strings. Rewording one of these
// texts in the locale data means changing it here as well.
TEST(EmbeddedLocale, QuotedTextsAreExact) {
    struct Case {
        std::string_view code, key, text;
    };
    const Case cases[] = {
        {"en", "Paste", "＋  Paste image"},
        {"tr", "Paste", "＋  Görsel yapıştır"},
        {"en", "Translate", "Translate  →"},
        {"tr", "Translate", "Çevir  →"},
        {"en", "Privacy",
         "Translation by MyMemory · Internet and daily limits apply.\n"
         "Images are read locally; only text is sent."},
        {"tr", "Privacy",
         "MyMemory ile çeviri · İnternet ve günlük kota geçerlidir.\n"
         "Görsel cihazında okunur; yalnızca metin gönderilir."},
        {"en", "CaptureHint", "Capture: Ctrl + Alt + C · Paste: Ctrl + V"},
        {"en", "OutputHint", "Your translation will appear here…"},
        {"tr", "Copied", "Panoya kopyalandı."},
        {"de", "Copied", "In die Zwischenablage kopiert."},
        {"tr", "Title", "Glimtra Çeviri"},
        {"en", "Title", "Glimtra Translate"},
        {"de", "Title", "Glimtra Übersetzer"},
        {"es", "Title", "Traductor Glimtra"},
        {"it", "Title", "Traduttore Glimtra"},
        {"pt", "Title", "Tradutor Glimtra"},
#if defined(_WIN32)
        {"tr", "OcrFallback",
         "{0} için tanıma verisi yok; {1} ile okundu. Glimtra Translator'ı yeniden kurmak veriyi geri getirir."},
        {"en", "OcrMissing",
         "Recognition data for {0} is missing from the program's folder ({2}). Reinstall Glimtra Translator."},
        {"en", "NoImage",
         "No image on the clipboard. Capture a region with Ctrl + Alt + C, or take a screenshot with "
         "Win + Shift + S and press Ctrl + V."},
#else
        {"tr", "OcrFallback", "{0} için tanıma verisi yok; {1} ile okundu. Daha iyi sonuç için: sudo apt install {2}"},
        {"de", "OcrFallback",
         "Keine Texterkennungsdaten für {0}; mit {1} gelesen. Für bessere Ergebnisse: sudo apt install {2}"},
        {"en", "OcrMissing",
         "Recognition data for {0} is not installed. Install it with: sudo apt install {1} (data folder: {2})"},
#endif
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table().texts(c.code).text_of(c.key), c.text) << c.code << " " << c.key;
    }
}

TEST(EmbeddedLocaleDeathTest, CodeOutsideTheTableStops) {
    // The statement runs in a child process that has to die, so the tests after it still run.
    EXPECT_DEATH(table().texts("fr"), "");
}

// A document of the embedded form; `body(code)` gives each language's members.
template <class Body>
std::string document(Body body, std::string_view codes = "tr en de es it pt") {
    // Cuts codes at single spaces. For "tr en" the pieces are 0 to 2 and 3 to 5; start then
    // becomes 6, past the end, and the loop stops. Codes and bodies go in without escaping, which
    // is what lets the tests produce broken documents.
    std::string json = "{";
    std::size_t start = 0;
    while (start < codes.size()) {
        std::size_t end = codes.find(' ', start);
        if (end == std::string_view::npos) end = codes.size();
        const std::string code(codes.substr(start, end - start));
        // While the text is just the opening brace no comma is due; every later language gets one
        // before it.
        if (json.size() > 1) json += ",";
        json += "\"" + code + "\":{" + body(code) + "}";
        start = end + 1;
    }
    return json + "}";
}

// Gives "Greeting":"hello de {0}","Bye":"bye" for de. All languages get the same keys, order and
// placeholders, so a document built from this alone is valid and a rejection can be traced to the
// one part a case replaces.
const auto PLAIN = [](const std::string& code) {
    return R"("Greeting":"hello )" + code + R"( {0}","Bye":"bye")";
};

TEST(LocaleTableParse, AcceptsTheEmbeddedForm) {
    auto parsed = LocaleTable::parse(document(PLAIN));
    // Stops before the std::get below, which would throw if the parse had failed, and prints the
    // parser's reason.
    ASSERT_FALSE(is_failure(parsed)) << std::get<Message>(parsed).args.front();
    const auto& parsed_table = std::get<LocaleTable>(parsed);
    EXPECT_EQ(parsed_table.texts("pt").format_of("Greeting", {"you"}), "hello pt you");
    EXPECT_EQ(parsed_table.texts("tr").text_of("Bye"), "bye");
}

TEST(LocaleTableParse, RejectsMalformedDocuments) {
    // Builds a body function that returns the given members for one language and the valid ones
    // for the rest. The inner lambda copies members, because it outlives the parameter; a
    // reference would dangle.
    const auto only = [](std::string_view odd, std::string members) {
        return [odd, members](const std::string& code) {
            return code == odd ? members : PLAIN(code);
        };
    };
    struct Case {
        std::string_view name;
        std::string json;
        std::string_view description;  // a part of the error the reader must give
    };
    // The first language, tr, is the yardstick for the others, so a key renamed in tr is reported
    // against en, the first to differ from it. Placeholders are compared with their number: {0}{0}
    // does not match {0}. A duplicate key needs its own check, since a plain parse into an object
    // would keep a single entry. The UTF-8 case uses an ordinary literal because a raw string
    // would keep \xff as four characters.
    const std::vector<Case> cases{
        {"not JSON", "{\"tr\":", "unexpected end of input"},
        {"trailing text", document(PLAIN) + " x", "expected end of input"},
        {"array document", "[]", "the document is an array, not an object"},
        {"empty object", "{}", "the document has 0 languages"},
        {"five languages", document(PLAIN, "tr en de es it"), "the document has 5 languages"},
        {"seven languages", document(PLAIN, "tr en de es it pt fr"), "unexpected language \"fr\" at position 7"},
        {"wrong order", document(PLAIN, "en tr de es it pt"), "unexpected language \"en\" at position 1"},
        {"upper-case code", document(PLAIN, "tr EN de es it pt"), "unexpected language \"EN\" at position 2"},
        {"language is a string", R"({"tr":"x","en":{},"de":{},"es":{},"it":{},"pt":{}})",
         "the value of \"tr\" is a string, not an object"},
        {"number text", document(only("de", R"("Greeting":"{0}","Bye":1)")),
         "the text of \"Bye\" in \"de\" is a number"},
        {"null text", document(only("es", R"("Greeting":"{0}","Bye":null)")),
         "the text of \"Bye\" in \"es\" is null"},
        {"object text", document(only("it", R"("Greeting":"{0}","Bye":{})")),
         "the text of \"Bye\" in \"it\" is an object"},
        {"array text", document(only("tr", R"("Greeting":"{0}","Bye":["bye"])")),
         "the text of \"Bye\" in \"tr\" is an array"},
        {"duplicate key", document(only("pt", R"("Greeting":"{0}","Bye":"a","Bye":"b")")),
         "duplicate key \"Bye\" in \"pt\""},
        {"missing key", document(only("de", R"("Greeting":"{0}")")), "\"de\" has 1 keys, but \"tr\" has 2"},
        {"extra key", document(only("en", R"("Greeting":"{0}","Bye":"b","More":"m")")),
         "\"en\" has 3 keys, but \"tr\" has 2"},
        {"other key order", document(only("es", R"("Bye":"b","Greeting":"{0}")")), "key 1 of \"es\" is \"Bye\""},
        {"renamed key", document(only("tr", R"("Greeting":"{0}","bye":"b")")),
         "key 2 of \"en\" is \"Bye\", but \"bye\" in \"tr\""},
        {"missing placeholder", document(only("it", R"("Greeting":"hi","Bye":"b")")),
         "\"Greeting\" in \"it\" does not have the placeholders"},
        {"other placeholder", document(only("pt", R"("Greeting":"{1}","Bye":"b")")),
         "\"Greeting\" in \"pt\" does not have the placeholders"},
        {"doubled placeholder", document(only("de", R"("Greeting":"{0}{0}","Bye":"b")")),
         "\"Greeting\" in \"de\" does not have the placeholders"},
        {"invalid UTF-8", document(only("de", "\"Greeting\":\"{0}\xff\",\"Bye\":\"b\"")), "UTF-8"},
    };
    for (const auto& [name, json, description] : cases) {
        const auto parsed = LocaleTable::parse(json);
        ASSERT_TRUE(is_failure(parsed)) << name;
        // A parse error travels as the "Failed" message with the reason as its argument, so it can
        // be shown through the same formatting as other messages.
        EXPECT_EQ(std::get<Message>(parsed).key.name(), "Failed") << name;
        const std::string& error = std::get<Message>(parsed).args.front();
        // Looks for a part of the reason, so the text around it, including the JSON library's own
        // wording, may change.
        EXPECT_NE(error.find(description), std::string::npos) << name << ": " << error;
    }
}

TEST(LanguageCatalogue, DisplayNamesAndCodes) {
    // A code outside the six is shown as it is. Matching is exact: "EN" and "pt-BR" are not taken
    // for en and pt.
    const std::pair<std::string_view, std::string_view> names[] = {
        {"tr", "Türkçe"}, {"pt", "Português"}, {"es", "Español"},
        {"fr", "fr"},     {"", ""},            {"EN", "EN"},      {"pt-BR", "pt-BR"},
    };
    for (const auto& [code, name] : names) EXPECT_EQ(display_name(code), name) << code;

    // Neither a prefix such as "e" nor a longer tag such as "en-US" counts as a code.
    const std::pair<std::string_view, bool> codes[] = {
        {"tr", true}, {"en", true}, {"pt", true},     {"EN", false},
        {"", false},  {"fr", false}, {"en-US", false}, {"e", false},
    };
    for (const auto& [code, known] : codes) EXPECT_EQ(is_language_code(code), known) << code;
}

TEST(StatusLine, WordingAndErrorKeys) {
    EXPECT_EQ(table().texts("en").format(Message{"Failed", {"Worker stopped"}}), "Operation failed: Worker stopped");
    EXPECT_EQ(table().texts("tr").format(Message{"Copied", {}}), "Panoya kopyalandı.");
    // An unknown key becomes its own text, and with no {0} in it the argument has nowhere to go.
    EXPECT_EQ(table().texts("en").format_of("Unknown", {"x"}), "Unknown");

    // Being unable to proceed is not enough to count as an error: Busy, NoText and LongWord are
    // ordinary notices, unlike Failed and ServiceError.
    const struct {
        TextKey key;
        bool error;
    } keys[] = {
        {"Failed", true},  {"ServiceError", true}, {"NoText", false},
        {"LongWord", false}, {"Busy", false},
    };
    for (const auto& [key, error] : keys) EXPECT_EQ(is_error_key(key), error) << key;
}

}  // namespace
}  // namespace glimtra
