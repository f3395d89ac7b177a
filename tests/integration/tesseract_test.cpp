#include "platform/recognition/tesseract_ocr.hpp"

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "main/screen/chat_lines.hpp"
#include "main/screen/cursor_block.hpp"
#include "main/screen/recognition.hpp"
#include "peak_memory.hpp"

namespace glimtra {
namespace {

namespace fs = std::filesystem;

const fs::path SYSTEM_TESSDATA = "/usr/share/tesseract-ocr/5/tessdata";

ScreenImage load(const std::string& name) {
    const std::string path = std::string(GLIMTRA_OCR_FIXTURES) + "/" + name;
    int width = 0, height = 0, channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
    EXPECT_NE(data, nullptr) << path;
    if (data == nullptr) return {};
    ScreenImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                      {data, data + static_cast<std::size_t>(width) * height * 4}};
    stbi_image_free(data);
    return image;
}

// A tessdata folder of its own, removed at the end of the test.
class TempTessdata {
public:
    TempTessdata() {
        path_ = fs::temp_directory_path() / ("glimtra-tessdata-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(counter_++));
        fs::create_directories(path_);
    }
    ~TempTessdata() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    void link(const std::string& file) const { fs::create_symlink(SYSTEM_TESSDATA / file, path_ / file); }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

TEST(TesseractPlatform, LanguageTagsFromTrainedDataNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"eng", "en"}, {"tur", "tr"}, {"deu", "de"}, {"spa", "es"}, {"ita", "it"}, {"por", "pt"},
        {"fra", "fr"}, {"rus", "ru"}, {"chi_sim", "zh-Hans"}, {"srp_latn", "sr-Latn"},
        {"osd", ""}, {"equ", ""}, {"spa_old", ""}, {"deu_latf", ""}, {"jpn_vert", ""}, {"en", ""}, {"", ""},
    };
    for (const auto& [name, tag] : cases) EXPECT_EQ(tesseract_language_tag(name), tag) << name;
}

TEST(TesseractPlatform, ListsTheInstalledLanguagesSorted) {
    const TesseractPlatform platform(SYSTEM_TESSDATA);
    const auto languages = std::get<std::vector<std::string>>(platform.available_languages());
    EXPECT_EQ(languages, (std::vector<std::string>{"de", "en", "es", "it", "pt", "tr"}));
    EXPECT_EQ(platform.max_image_dimension(), 10000u);
    EXPECT_EQ(platform.try_create("fr"), nullptr);
    EXPECT_NE(platform.try_create("de"), nullptr);

    EXPECT_TRUE(is_failure(recognize_text(load("light-on-dark.png"), "en",
                                          TesseractPlatform(SYSTEM_TESSDATA / "no-such-folder"))));
}

TEST(TesseractPlatform, TessdataPrefixChoosesTheFolder) {
    TempTessdata folder;
    folder.link("eng.traineddata");
    folder.link("osd.traineddata");
    const char* old = std::getenv("TESSDATA_PREFIX");
    const std::string saved = old ? old : "";
    ::setenv("TESSDATA_PREFIX", folder.path().c_str(), 1);
    const TesseractPlatform platform;
    if (old) {
        ::setenv("TESSDATA_PREFIX", saved.c_str(), 1);
    } else {
        ::unsetenv("TESSDATA_PREFIX");
    }
    EXPECT_EQ(platform.tessdata(), folder.path());
    EXPECT_EQ(std::get<std::vector<std::string>>(platform.available_languages()), std::vector<std::string>{"en"});

    // German asked for, only English installed: English reads it and says so.
    const auto result = recognize_text(load("light-on-dark.png"), "de", platform);
    ASSERT_FALSE(is_failure(result));
    EXPECT_EQ(std::get<RecognitionResult>(result).text, "Meet me at the bridge");
    EXPECT_EQ(std::get<RecognitionResult>(result).fallback_language, "English");
    EXPECT_EQ(std::get<RecognitionResult>(result).source_package, "tesseract-ocr-deu");
    // Turkish missing too: the sentence names its package and the folder it was looked for in.
    EXPECT_EQ(std::get<Message>(recognize_text(load("light-on-dark.png"), "tr", TesseractPlatform(folder.path() / "none"))),
              (Message{"OcrMissing", {"T\u00fcrk\u00e7e", "tesseract-ocr-tur", (folder.path() / "none").string()}}));
}

TEST(TesseractPlatform, ReadsChatPicturesQuietly) {
    const TesseractPlatform platform(SYSTEM_TESSDATA);
    struct Case {
        const char* file;
        const char* source;
        const char* text;
    };
    const Case cases[] = {
        {"light-on-dark.png", "en", "Meet me at the bridge"},
        {"dark-on-light.png", "en", "Thanks for the help"},
        {"tiny.png", "en", "see you soon"},
        // Short real words: "I" (which Tesseract writes as a bar here), a percentage, a dash.
        {"short-words.png", "en", "Sam: I need healing, I am at B\nMira - wait 12% more"},
        // A system line's star, a plus, a bracketed name, an underscore.
        {"symbols-brackets.png", "en", "* Kaya_77 joins the party\n[Kaya]: + 2 for the raid"},
        // Bubbles of both polarities, in their order on screen.
        {"bubbles.png", "en", "Kaya: see you at the gate\nMira: on my way now"},
        // Names and a tag in colours nearly as bright as the panel.
        {"coloured-names.png", "en", "[Guild] Emre: wait for me\nLena99: ok"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const auto result = recognize_text(load(c.file), c.source, platform);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.file;
        ASSERT_FALSE(is_failure(result)) << c.file << ": " << std::get<Message>(result).key;
        EXPECT_EQ(std::get<RecognitionResult>(result).text, c.text) << c.file;
        EXPECT_FALSE(std::get<RecognitionResult>(result).fallback_language) << c.file;
    }
    EXPECT_EQ(std::get<Message>(recognize_text(load("empty.png"), "en", platform)), (Message{"NoText", {}}));
}

// A terminal's chat with its block cursor under the newest line, whose speaker Tesseract loses
// to the block: with the cursor painted over the line reads whole. Each line comes with where it
// lies, one below the other from the left margin, and the reader is sure of each.
TEST(TesseractPlatform, ATerminalsCursorPaintedOverLeavesTheNewestLineWhole) {
    const TesseractPlatform platform;
    ScreenImage image = load("terminal-cursor.png");
    EXPECT_EQ(erase_cursor_blocks(image), 1);
    const auto result = recognize_text(image, "en", platform);
    ASSERT_TRUE(std::holds_alternative<RecognitionResult>(result));
    const auto& read = std::get<RecognitionResult>(result);
    const auto lines = split_chat_lines(read.text);
    ASSERT_EQ(lines.size(), 6u) << read.text;
    EXPECT_EQ(lines.front(), "Dennis: are you coming to the castle tonight?");
    EXPECT_EQ(lines.back(), "Dennis: meet at the market after the raid");
    ASSERT_EQ(read.shapes.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineShape& shape = read.shapes[i];
        EXPECT_TRUE(shape.sure) << lines[i];
        EXPECT_LE(shape.left, 6) << lines[i];
        EXPECT_GT(shape.right, 200) << lines[i];
        EXPECT_LE(shape.right, 480) << lines[i];
        if (i > 0) {
            EXPECT_GE(shape.top, read.shapes[i - 1].bottom) << lines[i];
        }
    }
    EXPECT_EQ(chat_messages(read.text, read.shapes), lines) << "each line a message of its own";
}

TEST(TesseractEngine, GivesLinesInReadingOrder) {
    const TesseractPlatform platform(SYSTEM_TESSDATA);
    const auto engine = platform.try_create("en");
    ASSERT_NE(engine, nullptr);
    const ScreenImage image = load("two-lines.png");
    for (int round = 0; round < 2; ++round) {  // the engine is reused between pictures
        const auto read = read_with_engine(*engine, image);
        ASSERT_TRUE(std::holds_alternative<EngineText>(read));
        const std::string& text = std::get<EngineText>(read).value().text;
        const auto newline = text.find('\n');
        ASSERT_NE(newline, std::string::npos) << text;
        EXPECT_NE(text.substr(0, newline).find("first"), std::string::npos) << text;
        EXPECT_NE(text.substr(newline + 1).find("second"), std::string::npos) << text;
        EXPECT_EQ(text.find('\n', newline + 1), std::string::npos) << text;
    }
    const auto wrong = engine->recognize(std::vector<std::uint8_t>(10, 0), 4, 4, {});
    EXPECT_TRUE(is_failure(wrong));
}

TEST(TesseractPlatform, ModelsKeptBetweenJobsReadAsFreshOnes) {
    // The platform lends the models of dropped engines to the next ones: a picture reads the same
    // whatever that model read before, and engines made while one is lent load their own.
    const char* files[] = {"tiny.png", "two-lines.png", "dark-on-light.png", "light-on-dark.png"};
    std::vector<std::string> fresh;
    for (const char* file : files) {
        const auto result = recognize_text(load(file), "en", TesseractPlatform(SYSTEM_TESSDATA));
        ASSERT_FALSE(is_failure(result)) << file;
        fresh.push_back(std::get<RecognitionResult>(result).text);
    }
    const TesseractPlatform platform(SYSTEM_TESSDATA);
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            const auto result = recognize_text(load(files[i]), "en", platform);
            ASSERT_FALSE(is_failure(result)) << files[i];
            EXPECT_EQ(std::get<RecognitionResult>(result).text, fresh[i]) << files[i] << ", round " << round;
        }
    }
    const auto first = platform.try_create("en");
    const auto second = platform.try_create("en");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (OcrEngine* engine : {first.get(), second.get()}) {
        EXPECT_EQ(std::get<EngineText>(read_with_engine(*engine, load(files[0])))->text, fresh[0]);
    }
}

TEST(TesseractEngine, UnusableLanguageFileIsSkippedQuietly) {
    // A truncated Turkish file and an empty German one beside a good English file: English reads
    // the picture, the window shows the fallback note, and Tesseract says nothing on stderr.
    TempTessdata folder;
    folder.link("eng.traineddata");
    {
        std::ifstream whole(SYSTEM_TESSDATA / "tur.traineddata", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(whole)), {});
        std::ofstream(folder.path() / "tur.traineddata", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 3));
        std::ofstream(folder.path() / "deu.traineddata") << "not a model";
    }
    const TesseractPlatform platform(folder.path());
    for (const char* source : {"tr", "de"}) {
        testing::internal::CaptureStderr();
        const auto result = recognize_text(load("light-on-dark.png"), source, platform);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << source;
        ASSERT_FALSE(is_failure(result)) << source << ": " << std::get<Message>(result).key;
        EXPECT_EQ(std::get<RecognitionResult>(result).text, "Meet me at the bridge");
        EXPECT_EQ(std::get<RecognitionResult>(result).fallback_language, "English");
    }
}

ScreenImage filled(std::uint32_t width, std::uint32_t height,
                   const std::function<std::array<std::uint8_t, 4>(std::uint32_t, std::uint32_t)>& colour) {
    ScreenImage image{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto c = colour(x, y);
            image.pixels.insert(image.pixels.end(), c.begin(), c.end());
        }
    }
    return image;
}

TEST(TesseractPlatform, PicturesWithoutTextGiveNoText) {
    // Tesseract alone reads junk such as "FY" or "P|" into some of these.
    const TesseractPlatform platform(SYSTEM_TESSDATA);
    using Colour = std::array<std::uint8_t, 4>;
    const std::pair<const char*, ScreenImage> cases[] = {
        {"white", filled(400, 100, [](auto, auto) { return Colour{255, 255, 255, 255}; })},
        {"black", filled(400, 100, [](auto, auto) { return Colour{0, 0, 0, 255}; })},
        {"grey", filled(400, 100, [](auto, auto) { return Colour{128, 128, 128, 255}; })},
        {"game green", filled(400, 100, [](auto, auto) { return Colour{38, 92, 51, 255}; })},
        {"gradient", filled(400, 100, [](std::uint32_t x, std::uint32_t y) {
             return Colour{static_cast<std::uint8_t>(x * 255 / 399), static_cast<std::uint8_t>(y * 2),
                           static_cast<std::uint8_t>(200 - x / 4), 255};
         })},
        {"transparent", filled(400, 100, [](auto, auto) { return Colour{0, 0, 0, 0}; })},
    };
    for (const auto& [name, picture] : cases) {
        testing::internal::CaptureStderr();
        const auto result = recognize_text(picture, "en", platform);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
        ASSERT_TRUE(is_failure(result)) << name << " read as \"" << std::get<RecognitionResult>(result).text << "\"";
        EXPECT_EQ(std::get<Message>(result), (Message{"NoText", {}})) << name;
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED_BUILD = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool SANITIZED_BUILD = true;
#else
constexpr bool SANITIZED_BUILD = false;
#endif
#else
constexpr bool SANITIZED_BUILD = false;
#endif

TEST(TesseractPlatform, ReadingStopsAtItsDeadlineOrWhenCancelled) {
    // Rows of letter-sized marks look like text to Tesseract's layout and keep it busy reading
    // junk for seconds; noise keeps its layout analysis, which cannot be stopped, busy for minutes
    // at this size unless the picture it looks at is bounded. Each way of stopping ends the
    // reading within a moment, and cancelled readings leave nothing behind.
    std::uint32_t seed = 12345;
    std::vector<bool> marked(400 * 80);
    for (auto&& cell : marked) {
        seed = seed * 1664525u + 1013904223u;
        cell = (seed >> 28) < 11;
    }
    const ScreenImage marks = filled(2400, 1280, [&marked](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t row = y % 16, column = x % 6, cell = (y / 16) * 400 + x / 6;
        const bool tall = marked[(cell * 7) % marked.size()];
        const bool stem = column < 2 && row < 13 && row >= (tall ? 3u : 6u);
        const bool arch = marked[(cell * 13) % marked.size()] && column < 5 && (row == 6 || row == 7);
        const bool mark = marked[cell] && (stem || arch);
        const auto v = static_cast<std::uint8_t>(mark ? 40 : 235);
        return std::array<std::uint8_t, 4>{v, v, v, 255};
    });
    const ScreenImage noise = filled(2600, 2600, [](std::uint32_t x, std::uint32_t y) {
        std::uint32_t h = x * 73856093u ^ y * 19349663u;
        h = (h ^ (h >> 13)) * 1274126177u;
        const auto v = static_cast<std::uint8_t>(77 + (h >> 24) * 102 / 255);
        return std::array<std::uint8_t, 4>{v, v, v, 255};
    });
    const TesseractPlatform platform(SYSTEM_TESSDATA);
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    // Tesseract asks its monitor only between words, and the reader between its steps; its
    // longest step (a layout look at a bounded picture) takes a few seconds on a loaded machine,
    // more under a sanitizer.
    const auto slack = std::chrono::seconds(SANITIZED_BUILD ? 30 : 10);
    for (const auto& [name, picture] : {std::pair{"marks", &marks}, std::pair{"noise", &noise}}) {
        auto start = Clock::now();
        auto result = recognize_text(*picture, "en", platform, nullptr, milliseconds(500));
        EXPECT_LT(Clock::now() - start, milliseconds(500) + slack) << name;
        EXPECT_EQ(std::get<Message>(result), (Message{"NoText", {}})) << name;

        std::uint64_t memory_after_first = 0;
        for (int round = 0; round < 3; ++round) {
            std::atomic<bool> cancel{false};
            start = Clock::now();
            std::thread canceller([&cancel] {
                std::this_thread::sleep_for(milliseconds(500));
                cancel = true;
            });
            result = recognize_text(*picture, "en", platform, &cancel);
            canceller.join();
            EXPECT_LT(Clock::now() - start, milliseconds(500) + slack) << name;
            EXPECT_EQ(std::get<Message>(result), (Message{"Changed", {}})) << name;
            if (round == 0) memory_after_first = peak_memory();
        }
        EXPECT_LT(peak_memory(), memory_after_first + 64u * 1024 * 1024) << name << ": cancelled readings pile up";
    }
    // Read to its end, the noise stays within the reading's own time limit.
    const auto start = Clock::now();
    const auto result = recognize_text(noise, "en", platform);
    EXPECT_LT(Clock::now() - start, READING_TIME_LIMIT + slack);
    EXPECT_EQ(std::get<Message>(result), (Message{"NoText", {}}));
}

}  // namespace
}  // namespace glimtra
