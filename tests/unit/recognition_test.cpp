/*
 * Checks how text is read from a picture, with a scripted platform in place of real text engines.
 * A test first fills in the platform's language tags and the replies queued per tag, then calls
 * recognize_text, and last compares the result with the calls the platform recorded. Together the
 * cases fix the order of work: picture size, choice of engines, a reading of the picture as
 * pasted, then four prepared variants if that gave no text. They also fix which text wins and
 * which message a failed call returns.
 */
#include "main/screen/recognition.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "main/screen/image_preparation.hpp"
#include "scripted_ocr.hpp"

namespace glimtra {
namespace {

using testing_ocr::Reply;
using testing_ocr::ScriptedEngine;
using testing_ocr::ScriptedPlatform;

// Zeroed four-byte pixels, except that the first one has four different values, so a test can see
// if channels change places on the way to an engine. Both sides must be at least 1, or the writes
// to the first pixel would run past the buffer.
ScreenImage picture(std::uint32_t width = 4, std::uint32_t height = 2) {
    ScreenImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0)};
    image.pixels[0] = 10, image.pixels[1] = 20, image.pixels[2] = 30, image.pixels[3] = 255;
    return image;
}

Reply lines(std::vector<std::string> texts) { return EngineReading{std::move(texts)}; }
// A reading that was cut short: no lines, and the second field set to mark the stop. Without that
// flag it would be the same as an ordinary blank reading.
const Reply STOPPED = EngineReading{{}, true};

// Records a test failure if the call failed, then hands back an empty result, so the remaining
// checks still run instead of std::get throwing on the wrong alternative.
RecognitionResult ok(const Result<RecognitionResult>& result) {
    EXPECT_FALSE(is_failure(result)) << (is_failure(result) ? std::get<Message>(result).key.name() : "");
    return is_failure(result) ? RecognitionResult{} : std::get<RecognitionResult>(result);
}

// An installed source language shuts out the other engines, even though the scripted English text
// has more words. The German text comes from the second variant, after "ab1cd" in the first, and
// keeps its outer spaces.
TEST(RecognizeText, SourceEngineAloneWhenInstalled) {
    ScriptedPlatform platform;
    platform.tags = std::vector<std::string>{"en-US", "fr-FR", "de-DE", "en-GB"};
    platform.replies["de-DE"] = {lines({}), lines({"ab1cd"}), lines({" Guten", "Tag "})};
    platform.replies["en-US"] = {lines({"Much better English words here"})};

    const auto result = ok(recognize_text(picture(), "de", platform));
    // Blank as pasted, then the four variants with the German engine only.
    EXPECT_EQ(platform.call_tags(), (std::vector<std::string>(5, "de-DE")));
    EXPECT_EQ(result.text, " Guten\nTag ");
    EXPECT_FALSE(result.fallback_language);
    // The engines it would drop are never made.
    EXPECT_EQ(platform.created, (std::vector<std::string>{"de-DE"}));
}

// The failed attempt for de-DE still shows up in the created list but gets no reading. Both
// English tags then step in, while fr-FR is not even tried.
TEST(RecognizeText, SourceEngineThatCannotBeMadeIsSkipped) {
    ScriptedPlatform platform;
    platform.tags = std::vector<std::string>{"en-US", "fr-FR", "de-DE", "en-GB"};
    platform.unusable = {"de-DE"};
    platform.replies["en-US"] = {lines({"Good morning"})};
    const auto result = ok(recognize_text(picture(), "de", platform));
    EXPECT_EQ(result.text, "Good morning");
    EXPECT_EQ(result.fallback_language, "English");
    EXPECT_EQ(platform.created, (std::vector<std::string>{"de-DE", "en-US", "en-GB"}));
    EXPECT_EQ(platform.call_tags(), (std::vector<std::string>{"en-US", "en-GB"}));
}

// With German absent, the two English tags move to the front and the other three keep their listed
// order. Engines after en-GB are still asked although it already returned text.
TEST(RecognizeText, EnglishFirstThenTheRestInPlatformOrder) {
    ScriptedPlatform platform;
    platform.tags = std::vector<std::string>{"pt-BR", "en-US", "tr", "en-GB", "it-IT"};
    platform.replies["en-GB"] = {lines({"x1y"})};
    EXPECT_EQ(ok(recognize_text(picture(), "de", platform)).text, "x1y");
    // One pass only: a picture that reads as pasted is never prepared, however low its score.
    EXPECT_EQ(platform.call_tags(), (std::vector<std::string>{"en-US", "en-GB", "pt-BR", "tr", "it-IT"}));
}

// With Italian requested but not installed, the reading order is English, Spanish, Turkish. The
// tie case pairs two-word texts of 10 and 12 letters, so it would fail if more letters alone gave
// a higher score; a third word is enough to win.
TEST(RecognizeText, BestScoreWinsAndTiesKeepTheEarlierText) {
    struct Case {
        const char* name;
        std::vector<std::string> english, turkish, spanish;
        std::string text;
        // No value here means the Turkish name is expected; the comparison below fills it in.
        std::optional<std::string> fallback;
    };
    const Case cases[] = {
        {"tie keeps English", {"Hello world"}, {"Merhaba dunya"}, {}, "Hello world", "English"},
        {"strictly greater replaces", {"Hello world"}, {"Merhaba sevgili dunya"}, {}, "Merhaba sevgili dunya",
         std::nullopt},
        {"blank is dropped", {"  ", ""}, {"x1y"}, {"\t"}, "x1y", std::nullopt},
        {"negative scores compare signed", {"a1b2c"}, {"H3LL0 W0RLD"}, {}, "H3LL0 W0RLD", std::nullopt},
        {"later language may win", {"H3LL0"}, {"a1b"}, {"Hola amigo"}, "Hola amigo", "Espa\xC3\xB1ol"},
    };
    for (const auto& c : cases) {
        ScriptedPlatform platform;
        platform.tags = std::vector<std::string>{"es-ES", "tr-TR", "en-US"};
        platform.replies["en-US"] = {lines(c.english)};
        platform.replies["tr-TR"] = {lines(c.turkish)};
        platform.replies["es-ES"] = {lines(c.spanish)};
        // Turkish comes first when asked for, so ask for Italian to order English, Spanish, Turkish
        // and name the Turkish text's language as the fallback.
        const auto result = recognize_text(picture(), "it", platform);
        ASSERT_FALSE(is_failure(result)) << c.name;
        const auto& r = std::get<RecognitionResult>(result);
        EXPECT_EQ(r.text, c.text) << c.name;
        // The literal is split before the "e" because a hex escape takes in all hex digits that
        // follow, and "e" is one.
        EXPECT_EQ(r.fallback_language, c.fallback ? c.fallback : std::optional<std::string>("T\xC3\xBCrk\xC3\xA7" "e"))
            << c.name;
    }
}

// An engine error discards text that was already read: "Hello world" is lost in the first part,
// and "Hola amigos" from the first variant in the second.
TEST(RecognizeText, EngineFailureEndsTheCall) {
    ScriptedPlatform platform;
    platform.tags = std::vector<std::string>{"en-US", "de-DE"};
    platform.replies["en-US"] = {lines({"Hello world"})};
    platform.replies["de-DE"] = {PlatformError{.detail = "engine broke"}};
    EXPECT_EQ(std::get<Message>(recognize_text(picture(), "es", platform)), (Message{"Failed", {"engine broke"}}));

    // Also in a prepared pass.
    ScriptedPlatform later;
    later.tags = std::vector<std::string>{"es"};
    later.replies["es"] = {lines({" "}), lines({"Hola amigos"}), PlatformError{.detail = "late"}};
    EXPECT_EQ(std::get<Message>(recognize_text(picture(), "es", later)), (Message{"Failed", {"late"}}));

    // A data location that cannot be read holds no language either.
    ScriptedPlatform no_list;
    no_list.tags = PlatformError{.detail = "no language list"};
    EXPECT_EQ(std::get<Message>(recognize_text(picture(), "es", no_list)),
              (Message{"OcrMissing", {"Espa\xC3\xB1ol", "pkg-es", "/data"}}));
}

// Two engines read the pasted picture and four variants, 2 x 5 = 10 calls, going variant by
// variant and not engine by engine. The winner turns up in the second variant, so it has to
// replace an earlier three-word text and hold out against a later four-word one.
TEST(RecognizeText, AllFourVariantsRunAndTheBestOfThemWins) {
    ScriptedPlatform platform;
    platform.tags = std::vector<std::string>{"en-US", "it-IT"};
    platform.replies["en-US"] = {lines({""}), lines({"Good words here"}), lines({}), lines({"x"}), lines({"a1b"})};
    platform.replies["it-IT"] = {lines({" \n"}), lines({}), lines({"Better words from here on"}), lines({}),
                                 lines({"Tie tie tie tie"})};
    const auto result = ok(recognize_text(picture(100, 50), "tr", platform));
    EXPECT_EQ(result.text, "Better words from here on");
    EXPECT_EQ(result.fallback_language, "Italiano");

    // Stops the test here on a wrong count, since the lines below index the calls up to 9.
    ASSERT_EQ(platform.calls.size(), 10u);
    EXPECT_EQ(platform.calls[0].width, 100u);
    // Calls 0 and 1 are the pasted picture, so variants start at 2. The sizes fit three times the
    // original plus 48: 3 x 100 + 48 = 348 and 3 x 50 + 48 = 198.
    for (std::size_t i = 2; i < 10; ++i) {
        EXPECT_EQ(platform.calls[i].width, 348u);
        EXPECT_EQ(platform.calls[i].height, 198u);
    }
    // Canvas corner: black without threshold, white with one; engines get opaque BGRA.
    EXPECT_EQ(platform.calls[2].first_pixel, (std::vector<std::uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(platform.calls[3].first_pixel, (std::vector<std::uint8_t>{0, 0, 0, 255}));
    for (std::size_t i = 4; i < 10; ++i) {
        EXPECT_EQ(platform.calls[i].first_pixel, (std::vector<std::uint8_t>{255, 255, 255, 255}));
    }
    // The picture stores 10, 20, 30 and the engine receives 30, 20, 10, so red and blue are
    // swapped even for the unprepared picture.
    EXPECT_EQ(platform.calls[0].first_pixel, (std::vector<std::uint8_t>{30, 20, 10, 255}));
}

TEST(RecognizeText, SelfCheckingEnginesAreJudgedByConfidenceAndSkipTheVariants) {
    // Builds a finished reading that carries a confidence, which the plain helper leaves out.
    const auto sure = [](std::vector<std::string> texts, float confidence) {
        return Reply{EngineReading{std::move(texts), false, confidence}};
    };
    // Junk has more words than the one true line; the engines' confidence tells them apart.
    ScriptedPlatform judged;
    judged.tags = std::vector<std::string>{"en", "it"};
    judged.replies["en"] = {sure({"ee ee Ee ee", "ro ad it Ne so"}, 46)};
    judged.replies["it"] = {sure({"I need healing"}, 94)};
    const auto result = ok(recognize_text(picture(), "tr", judged));
    EXPECT_EQ(result.text, "I need healing");
    EXPECT_EQ(judged.calls.size(), 2u);

    // An engine that judged the picture to hold no text is believed: no variants for it. One
    // that cannot tell (no confidence) still reads all four.
    ScriptedPlatform mixed;
    mixed.tags = std::vector<std::string>{"en", "it"};
    // The second reply is bait: at confidence 90 it would show up if English were asked again.
    mixed.replies["en"] = {sure({}, 20), sure({"junk"}, 90)};
    mixed.replies["it"] = {lines({}), lines({}), lines({"Ciao a tutti"})};
    EXPECT_EQ(ok(recognize_text(picture(), "tr", mixed)).text, "Ciao a tutti");
    EXPECT_EQ(mixed.call_tags(), (std::vector<std::string>{"en", "it", "it", "it", "it", "it"}));

    ScriptedPlatform alone;
    alone.tags = std::vector<std::string>{"en"};
    // A confidence of 0 still counts as a judgement, so one blank reading settles the call.
    alone.replies["en"] = {sure({}, 0), sure({"junk"}, 90)};
    EXPECT_EQ(std::get<Message>(recognize_text(picture(), "en", alone)), (Message{"NoText", {}}));
    EXPECT_EQ(alone.calls.size(), 1u);
}

TEST(RecognizeText, NoTextAfterEveryPass) {
    ScriptedPlatform platform;
    platform.tags = std::vector<std::string>{"pt"};
    // The escaped bytes are the UTF-8 ideographic space, which has to count as blank like an
    // ordinary one. One pasted reading plus four variants makes the five calls.
    platform.replies["pt"] = {lines({" "}), lines({"", "\xE3\x80\x80"})};
    EXPECT_EQ(std::get<Message>(recognize_text(picture(), "pt", platform)), (Message{"NoText", {}}));
    EXPECT_EQ(platform.calls.size(), 5u);
}

// The first case lists near misses for English: wrong case, longer words, a lone letter, a leading
// dash and an empty tag. None may be taken as "en". A source without a known name, such as "xx",
// is shown as its own code.
TEST(RecognizeText, OcrMissingWhenNoCatalogueLanguageIsUsable) {
    struct Case {
        std::vector<std::string> tags;
        std::string source;
        std::string shown;
    };
    const Case cases[] = {
        {{"fr-FR", "EN-US", "eng", "english", "e", "-en", ""}, "de", "Deutsch"},
        {{"fr-FR"}, "xx", "xx"},
        {{"en-US"}, "tr", "T\xC3\xBCrk\xC3\xA7" "e"},  // English cannot be created
        {{}, "pt", "Portugu\xC3\xAAs"},
    };
    for (const auto& c : cases) {
        ScriptedPlatform platform;
        platform.tags = c.tags;
        platform.unusable = {"en-US"};
        EXPECT_EQ(std::get<Message>(recognize_text(picture(), c.source, platform)),
                  (Message{"OcrMissing", {c.shown, "pkg-" + c.source, "/data"}}))
            << c.source;
        EXPECT_TRUE(platform.calls.empty());
    }
}

// The package name is built from the requested code even when that language is unknown, and German
// is still read after English.
TEST(RecognizeText, UnknownSourceReadsWithEnglishAndReportsFallback) {
    ScriptedPlatform platform;
    platform.tags = std::vector<std::string>{"de-DE", "en-US"};
    platform.replies["en-US"] = {lines({"Hello there"})};
    const auto result = ok(recognize_text(picture(), "xx", platform));
    EXPECT_EQ(result.fallback_language, "English");
    EXPECT_EQ(result.source_package, "pkg-xx");
    EXPECT_EQ(platform.call_tags(), (std::vector<std::string>{"en-US", "de-DE"}));
}

// The limit of 100 is inclusive on both sides, and a zero side gets the same message as one that
// is too long.
TEST(RecognizeText, SizeIsCheckedBeforeLookingForEngines) {
    struct Case {
        std::uint32_t width, height;
        const char* key;
    };
    // No languages at all: a picture that passes the size test ends with "OcrMissing".
    const Case cases[] = {
        {100, 1, "OcrMissing"}, {1, 100, "OcrMissing"}, {101, 1, "ImageLarge"},
        {1, 101, "ImageLarge"}, {0, 5, "ImageLarge"},   {5, 0, "ImageLarge"},
    };
    for (const auto& c : cases) {
        ScriptedPlatform platform;
        platform.max_dimension = 100;
        // The helper needs sides of at least 1, so zeros are put in afterwards. The buffer then no
        // longer matches the stated size.
        ScreenImage image = picture(c.width ? c.width : 1, c.height ? c.height : 1);
        image.width = c.width;
        image.height = c.height;
        const auto result = recognize_text(image, "en", platform);
        ASSERT_TRUE(is_failure(result));
        EXPECT_EQ(std::get<Message>(result).key.name(), c.key) << c.width << "x" << c.height;
        if (std::string(c.key) == "ImageLarge") {
            EXPECT_TRUE(std::get<Message>(result).args.empty());
        }
    }
}

TEST(RecognizeText, ShortPixelBufferFailsWithoutReading) {
    ScriptedPlatform platform;
    platform.tags = std::vector<std::string>{"en"};
    ScreenImage image = picture(4, 2);
    // One byte short of the 32 that 4 x 2 pixels need. An engine is available, so the failure can
    // only come from the buffer.
    image.pixels.resize(4 * 2 * 4 - 1);
    const auto result = recognize_text(image, "en", platform);
    ASSERT_TRUE(is_failure(result));
    EXPECT_EQ(std::get<Message>(result).key.name(), "Failed");
    EXPECT_TRUE(platform.calls.empty());
}

// Replies are used up in order, one per call. Lines are joined with a line break and not trimmed,
// an empty line stays as an empty line, no lines at all give empty text, and an engine error comes
// through with its detail intact.
TEST(ReadWithEngine, JoinsLinesAsGiven) {
    std::vector<Reply> replies{lines({" a b", "", "cd "}), lines({}), PlatformError{.detail = "nope"}};
    const Reply otherwise = lines({});
    std::vector<testing_ocr::Call> calls;
    ScriptedEngine engine("en", &replies, &otherwise, &calls);
    EXPECT_EQ(std::get<EngineText>(read_with_engine(engine, picture()))->text, " a b\n\ncd ");
    EXPECT_EQ(std::get<EngineText>(read_with_engine(engine, picture()))->text, "");
    EXPECT_EQ(std::get<PlatformError>(read_with_engine(engine, picture())).detail, "nope");
}

// Blank replies force all five readings. The deadline must lie between the start plus 7 seconds
// and the present plus 7, and be identical in all calls: the time is one budget for the whole
// request, not a fresh one per reading.
TEST(RecognizeText, EveryReadingGetsTheCallsDeadlineAndCancelFlag) {
    ScriptedPlatform platform;
    platform.tags = std::vector<std::string>{"en"};
    const std::atomic<bool> cancel{false};
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(std::get<Message>(recognize_text(picture(), "en", platform, &cancel, std::chrono::seconds(7))),
              (Message{"NoText", {}}));
    ASSERT_EQ(platform.calls.size(), 5u);
    for (const auto& call : platform.calls) {
        EXPECT_EQ(call.control.cancel, &cancel);
        EXPECT_GE(call.control.deadline, before + std::chrono::seconds(7));
        EXPECT_LE(call.control.deadline, std::chrono::steady_clock::now() + std::chrono::seconds(7));
        EXPECT_EQ(call.control.deadline, platform.calls[0].control.deadline);
    }
}

// The last two cases differ only in the cancel flag: the same stopped reading keeps the earlier
// text when time ran out, but gives "Changed" when the request was cancelled.
TEST(RecognizeText, StoppedReadingEndsTheCall) {
    struct Case {
        const char* what;
        std::vector<std::string> tags;
        std::vector<Reply> english, italian;
        bool cancelled;
        Result<RecognitionResult> expected;
    };
    const Case cases[] = {
        // Out of time on the picture as pasted: no variants are tried.
        {"deadline first", {"en"}, {STOPPED}, {}, false, Message{"NoText", {}}},
        {"deadline in a variant", {"en"}, {lines({}), lines({}), STOPPED}, {}, false, Message{"NoText", {}}},
        // What was read before the deadline is kept; the next engine is not asked.
        {"deadline keeps the best", {"en", "it"}, {lines({"Hello there"})}, {STOPPED}, false,
         RecognitionResult{"Hello there", std::nullopt}},
        // Cancelled: whatever was read, the request is gone.
        {"cancelled", {"en", "it"}, {lines({"Hello there"})}, {STOPPED}, true, Message{"Changed", {}}},
    };
    for (const auto& c : cases) {
        ScriptedPlatform platform;
        platform.tags = c.tags;
        platform.replies["en"] = c.english;
        platform.replies["it"] = c.italian;
        // The flag is set before the call starts, yet the cancelled case still expects both
        // engines to be asked; it takes effect once a reading comes back stopped.
        const std::atomic<bool> cancel{c.cancelled};
        // The source must not match the installed "en", or English would be read alone and the
        // Italian replies would go unused.
        const auto result = recognize_text(picture(), "en-x", platform, &cancel);
        if (const auto* failure = std::get_if<Message>(&c.expected)) {
            ASSERT_TRUE(is_failure(result)) << c.what;
            EXPECT_EQ(std::get<Message>(result), *failure) << c.what;
        } else {
            ASSERT_FALSE(is_failure(result)) << c.what;
            EXPECT_EQ(std::get<RecognitionResult>(result).text, "Hello there") << c.what;
        }
        // As many calls as scripted replies means that nothing was read after the stopped one.
        EXPECT_EQ(platform.calls.size(), c.english.size() + c.italian.size()) << c.what;
    }
}

}  // namespace
}  // namespace glimtra
