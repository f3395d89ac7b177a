/*
 * Checks the small files the program keeps in one settings folder: window settings, last region,
 * last session and the day's character count. The fixture points the environment at a fresh
 * folder; tests then plant raw bytes and load them, or save and compare the bytes written.
 * Settings come from settings.json, then window.json, then the defaults, while saves go through a
 * temporary file in place of the primary one. Tests without the fixture call the parsers and
 * serializers directly on text.
 */
#include "main/settings/daily_usage.hpp"
#include "main/settings/first_run.hpp"
#include "main/settings/last_region.hpp"
#include "main/settings/last_session.hpp"
#include "main/settings/settings.hpp"
#include "main/settings/small_file.hpp"
#include "main/settings/small_file_system.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace fs = std::filesystem;
using glimtra::Settings;

namespace {

// A fresh folder per test with LOCALAPPDATA pointing at it; the environment variables that
// decide the settings folder are restored afterwards.
class SettingsFileTest : public ::testing::Test {
protected:
    // Stores the old values in the order of ENV_NAMES, which TearDown() relies on. An unset
    // variable is kept as nullopt, so that it is unset again later rather than set to an empty
    // text.
    void SetUp() override {
        for (const char* name : ENV_NAMES) {
            const char* value = std::getenv(name);
            saved_env_.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        // mkdtemp() replaces the X's in the buffer it is given, so the pattern has to be a
        // writable string; afterwards it holds the real path.
        std::string pattern = (fs::temp_directory_path() / "glimtra-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        ::setenv("LOCALAPPDATA", root_.c_str(), 1);
        // With no settings file the languages follow the locale, so these are cleared to make the
        // defaults the same on every machine.
        for (const char* name : LOCALE_NAMES) ::unsetenv(name);
    }

    // Runs even when SetUp() stopped at a failed assertion. The values were saved before that
    // assertion, so each index into saved_env_ is valid here.
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(ENV_NAMES); ++i) {
            if (saved_env_[i]) {
                ::setenv(ENV_NAMES[i], saved_env_[i]->c_str(), 1);
            } else {
                ::unsetenv(ENV_NAMES[i]);
            }
        }
        fs::remove_all(root_);
    }

    fs::path folder() const { return root_ / "GlimtraTranslator"; }
    fs::path primary() const { return folder() / "settings.json"; }
    fs::path fallback() const { return folder() / "window.json"; }

    // Makes missing parent folders and cuts an existing file to nothing first. A link at `path` is
    // followed, so a test that wants a plain file there has to remove the link before.
    static void write(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    // A file that cannot be opened reads as an empty text, so comparing with a text that is not
    // empty also proves that the file exists.
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // The names in the settings folder, sorted.
    std::vector<std::string> folder_names() const {
        // Tests compare the whole list, so a leftover temporary file or an unexpected copy fails
        // them without being looked for by name.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    static constexpr const char* LOCALE_NAMES[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
    // Holds the names in LOCALE_NAMES too, because SetUp() unsets those. A test that changes a
    // further variable has to add it here, or the change reaches the tests after it.
    static constexpr const char* ENV_NAMES[] = {"LOCALAPPDATA", "XDG_CONFIG_HOME", "HOME",       "TMPDIR",
                                                "LC_ALL",       "LC_MESSAGES",     "LANG",       "LANGUAGE"};
    std::vector<std::optional<std::string>> saved_env_;
    fs::path root_;
};

// While alive, files of this process cannot grow beyond `bytes`: a write past it fails with EFBIG
// (even for root, unlike permissions).
class FileSizeLimit {
public:
    // SIGXFSZ ends the process by default. It is ignored before the limit goes down, so that a
    // write past the limit returns an error instead of killing the test program.
    explicit FileSizeLimit(rlim_t bytes) : old_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &old_limit_);
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without privileges.
        const rlimit limit{bytes, old_limit_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse: the limit goes back up while the signal is still ignored,
    // which leaves no moment when a write could end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_limit_);
        std::signal(SIGXFSZ, old_handler_);
    }
    // A copy would put the old limit back when it dies, while the first object is still meant to
    // be in force.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_limit_{};
    void (*old_handler_)(int);
};

// Gives the defaults with `edit` applied. An empty function is allowed and leaves the defaults as
// they are, which is how cases without an edit state their expectation.
Settings edited(const std::function<void(Settings&)>& edit) {
    Settings settings = glimtra::default_settings();
    if (edit) edit(settings);
    return settings;
}

// Puts the two bytes of the little-endian byte order mark first, then a zero byte after each
// character. That is right for ASCII only. A caller that wants no mark drops the first two bytes
// with substr(2).
std::string utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

const std::vector<std::string> NO_ARGS{"glimtra"};
const std::vector<std::string> SMOKE_ARGS{"glimtra", "--ui-smoke"};

// An object setting Pin to false whose extra key holds arrays nested `depth` levels deep in all.
std::string nested(std::size_t depth) {
    return R"({"Pin": false, "Extra": )" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

}  // namespace

namespace glimtra {
// GoogleTest finds PrintTo by the namespace of its argument, so this has to stand in glimtra and
// not in the unnamed namespace. An absent position prints as a word, to tell it from 0.
void PrintTo(const Settings& s, std::ostream* os) {
    const auto opt = [](const std::optional<float>& v) { return v ? std::to_string(*v) : "absent"; };
    *os << "{" << s.app_language << " " << s.image_source << " " << s.image_target << " "
        << s.text_source << " " << s.text_target << " pin=" << s.pin
        << " opacity=" << s.background_opacity << " left=" << opt(s.left) << " top=" << opt(s.top)
        << " " << s.width << "x" << s.height << "}";
}
void PrintTo(const DailyUsage& usage, std::ostream* os) { *os << usage.date << ": " << usage.characters; }
}  // namespace glimtra

namespace {

struct LoadCase {
    const char* name;
    std::string file;
    // True when the primary file's own record is expected, false when the whole file is rejected
    // and window.json's record is expected instead.
    bool usable;
    // What the loaded record changes in the defaults; left out when the file is usable but changes
    // nothing.
    std::function<void(Settings&)> edit = {};
};

// Each primary file is loaded beside a valid fallback that sets AppLanguage "it", so an unusable
// primary shows up as that fallback record rather than as coincidental defaults.
TEST_F(SettingsFileTest, LoadsPrimaryFileStrictlyAndRepairsValues) {
    // The cases separate rejection from repair. Broken JSON, invalid UTF-8, a duplicate key at any
    // depth or a known key of the wrong type rejects the whole file. A value of the right type
    // that cannot be used is repaired alone: Width 2000 becomes 1280, Height 10 becomes 600, and
    // "fr" leaves the default language. Width 1e39 exceeds a float but not a double and is clamped
    // to 1280, while 1e400 exceeds a double and rejects the file. Left 1e39 becomes absent, as a
    // position has no range to clamp to.
    const std::vector<LoadCase> cases = {
        {"empty object", "{}", true},
        {"only AppLanguage", R"({"AppLanguage": "de"})", true,
         [](Settings& s) { s.app_language = "de"; }},
        {"all keys, any order and whitespace",
         "\t{ \"Height\" :700.5,\r\n\"Width\":600, \"Top\": -20, \"Left\": 15.25,"
         "\"BackgroundOpacity\": 0.5, \"Pin\": false, \"TextTarget\": \"pt\", \"TextSource\": \"it\","
         "\"ImageTarget\": \"es\", \"ImageSource\": \"de\", \"AppLanguage\": \"en\" }\n ",
         true,
         [](Settings& s) {
             // The values follow the member order: five languages, Pin, opacity, Left, Top, Width,
             // Height. The same order is used by the array form of the file; copy_one_line is not
             // given and keeps its default.
             s = {"en", "de", "es", "it", "pt", false, 0.5f, 15.25f, -20.0f, 600.0f, 700.5f};
         }},
        {"several byte order marks", "\xEF\xBB\xBF\xEF\xBB\xBF{\"Pin\": false}", true,
         [](Settings& s) { s.pin = false; }},
        {"byte order mark after whitespace", " \xEF\xBB\xBF{}", false},
        {"UTF-16 with byte order mark", utf16le(R"({"Pin": false})"), false},
        {"UTF-16 without byte order mark", utf16le(R"({"Pin": false})").substr(2), false},
        {"empty file", "", false},
        {"only a byte order mark", "\xEF\xBB\xBF", false},
        {"not JSON", "Pin = false", false},
        {"comment", R"({"Pin": false /* off */})", false},
        {"NaN literal", R"({"Width": NaN})", false},
        {"unterminated", R"({"Pin": false)", false},

        {"Pin twice", R"({"Pin": true, "Pin": true})", false},
        {"Pin twice, once escaped", R"({"Pin": true, "P\u0069n": false})", false},
        {"duplicate inside an unknown key", R"({"Extra": {"a": 1, "b": [{"c": 1, "c": 2}]}})", false},
        {"same key in sibling objects", R"({"Extra": [{"a": 1}, {"a": 2}], "Pin": false})", true,
         [](Settings& s) { s.pin = false; }},

        {"Pin as string", R"({"Pin": "false"})", false},
        {"Pin as number", R"({"Pin": 0})", false},
        {"language as number", R"({"AppLanguage": 5})", false},
        {"language as null", R"({"ImageSource": null})", false},
        {"Width null", R"({"Width": null})", false},
        {"opacity as boolean", R"({"BackgroundOpacity": true})", false},
        {"Left as string", R"({"Left": "100"})", false},
        {"Top as object", R"({"Top": {}})", false},
        {"Height as array", R"({"Height": [700]})", false},
        {"document is a number", "5", false},
        {"document is a string", R"("tr")", false},
        {"document is null", "null", false},

        {"trailing whitespace", "{}\n\t \r\n", true},
        {"second object after", "{} {}", false},
        {"text after", R"({"Pin": false}x)", false},

        {"invalid UTF-8 in a value", "{\"AppLanguage\": \"\xC3(\"}", false},
        {"invalid UTF-8 in an unknown value", "{\"Note\": \"\xFF\"}", false},
        {"overlong encoding", "{\"Note\": \"\xC0\xAF\"}", false},
        {"encoded surrogate", "{\"Note\": \"\xED\xA0\x80\"}", false},
        {"beyond U+10FFFF", "{\"Note\": \"\xF4\x90\x80\x80\"}", false},
        {"truncated sequence at end", "{}\xE2\x80", false},
        {"valid multi-byte text", "{\"Note\": \"ğış — \xF0\x9F\x98\x80\"}", true},

        {"array, all values", R"(["de", "es", "it", "pt", "en", false, 0.5, 10, 20, 600, 700])", true,
         [](Settings& s) { s = {"de", "es", "it", "pt", "en", false, 0.5f, 10.0f, 20.0f, 600.0f, 700.0f}; }},
        {"array, leading values only", R"(["de", "es"])", true,
         [](Settings& s) { s.app_language = "de"; s.image_source = "es"; }},
        {"empty array", "[]", true},
        {"array, null Left", R"(["tr", "en", "tr", "tr", "en", true, 0.5, null, 3])", true,
         [](Settings& s) { s.background_opacity = 0.5f; s.top = 3.0f; }},
        {"array, extra values ignored",
         R"(["tr", "en", "tr", "tr", "en", false, 0.93, null, null, 520, 880, "x", {"y": [1]}])", true,
         [](Settings& s) { s.pin = false; }},
        {"array, wrong type", R"(["de", 5])", false},
        {"array, nested array in a field", R"([["de"]])", false},

        {"Width above range", R"({"Width": 2000})", true, [](Settings& s) { s.width = 1280.0f; }},
        {"Height below range", R"({"Height": 10})", true, [](Settings& s) { s.height = 600.0f; }},
        {"opacity 1", R"({"BackgroundOpacity": 1})", true,
         [](Settings& s) { s.background_opacity = 0.95f; }},
        {"opacity 0", R"({"BackgroundOpacity": 0})", true,
         [](Settings& s) { s.background_opacity = 0.1f; }},
        {"bounds kept", R"({"BackgroundOpacity": 0.1, "Width": 480, "Height": 1400})", true,
         [](Settings& s) { s.background_opacity = 0.1f; s.width = 480.0f; s.height = 1400.0f; }},
        {"Width beyond float range", R"({"Width": 1e39})", true, [](Settings& s) { s.width = 1280.0f; }},
        {"Width below float range", R"({"Width": -1e39})", true, [](Settings& s) { s.width = 480.0f; }},
        {"number beyond double range", R"({"Width": 1e400})", false},
        {"Height as huge integer", R"({"Height": 123456789012345678901234567890})", true,
         [](Settings& s) { s.height = 1400.0f; }},
        {"opacity tiny", R"({"BackgroundOpacity": 1e-400})", true,
         [](Settings& s) { s.background_opacity = 0.1f; }},
        {"decimal rounded to nearest float", R"({"Width": 700.1, "Left": 16777217})", true,
         [](Settings& s) { s.width = 700.1f; s.left = 16777216.0f; }},

        {"AppLanguage fr", R"({"AppLanguage": "fr"})", true},
        {"each code checked on its own",
         R"({"AppLanguage": "de", "ImageSource": "en-US", "ImageTarget": "EN", "TextSource": " it",
             "TextTarget": ""})",
         true, [](Settings& s) { s.app_language = "de"; }},

        {"Left without Top", R"({"Left": 100})", true, [](Settings& s) { s.left = 100.0f; }},
        {"Top negative, Left null", R"({"Left": null, "Top": -50.25})", true,
         [](Settings& s) { s.top = -50.25f; }},
        {"Left beyond float range", R"({"Left": 1e39, "Top": 5})", true,
         [](Settings& s) { s.top = 5.0f; }},
        {"extra keys skipped", R"({"Theme": {"Dark": [1, null, "x"]}, "Pin": false, "Zoom": 2})", true,
         [](Settings& s) { s.pin = false; }},
        {"copy as one line", R"({"Pin": false, "CopyOneLine": true})", true,
         [](Settings& s) { s.pin = false; s.copy_one_line = true; }},
        {"copy as one line, off", R"({"CopyOneLine": false})", true},
        {"copy as one line as string", R"({"CopyOneLine": "true"})", false},
        {"copy as one line as null", R"({"CopyOneLine": null})", false},
        {"nesting at the limit", nested(glimtra::MAX_SETTINGS_DEPTH), true, [](Settings& s) { s.pin = false; }},
        {"nesting beyond the limit", nested(glimtra::MAX_SETTINGS_DEPTH + 1), false},
        {"a megabyte of open brackets", std::string(glimtra::MAX_SETTINGS_FILE_BYTES, '['), false},
    };

    const Settings fallback_record = edited([](Settings& s) { s.app_language = "it"; });
    write(fallback(), R"({"AppLanguage": "it"})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(primary(), c.file);
        // The fallback differs from the defaults in its language, so a usable file that changes
        // nothing and a rejected file give different records.
        EXPECT_EQ(glimtra::load_settings(), c.usable ? edited(c.edit) : fallback_record);
    }
}

TEST_F(SettingsFileTest, PrimaryFileWinsOverFallbackAndDefaultsComeLast) {
    EXPECT_EQ(glimtra::load_settings(), glimtra::default_settings()) << "no folder at all";

    // A width of 5000 shows that the fallback goes through the same repair as the primary: it
    // comes back as 1280.
    write(fallback(), R"({"AppLanguage": "es", "Width": 5000})");
    EXPECT_EQ(glimtra::load_settings(), edited([](Settings& s) {
                  s.app_language = "es";
                  s.width = 1280.0f;
              })) << "fallback alone, repaired";

    write(primary(), R"({"AppLanguage": "pt"})");
    // Width is 520 again here, not 1280: the fallback's values are not merged into a usable
    // primary file.
    EXPECT_EQ(glimtra::load_settings(), edited([](Settings& s) { s.app_language = "pt"; }));

    fs::remove(primary());
    // A folder at the file's path cannot be read as a file even by root, which makes it a steadier
    // test than taking away the read permission.
    fs::create_directory(primary());
    EXPECT_EQ(glimtra::load_settings().app_language, "es") << "unreadable primary";

    write(fallback(), "{");
    EXPECT_EQ(glimtra::load_settings(), glimtra::default_settings()) << "both unusable";
}

// Whatever sits at the path of a file the program reads, loading comes back at once; only a
// regular file of at most a mebibyte (through a link or not) is read, anything else counts as
// missing: the settings fall back to window.json's record, the last region to none.
TEST_F(SettingsFileTest, OnlySmallRegularFilesAreRead) {
    write(fallback(), R"({"AppLanguage": "it"})");
    // One kind of file with its loader. `load` turns the result into a text so that both loaders
    // fit the same loop, and `missing` is the text it gives when the file was not read.
    struct Reader {
        const char* name;
        fs::path path;
        std::string good;
        std::function<std::string()> load;  // what was read, in short
        std::string missing;
    };
    const auto region_text = [] {
        const auto region = glimtra::load_last_region();
        return region ? glimtra::serialize_last_region(*region) : std::string("none");
    };
    const Reader readers[] = {
        {"settings", primary(), R"({"AppLanguage": "de"})", [] { return glimtra::load_settings().app_language; },
         "it"},
        {"last region", folder() / "last-region.json", R"({"Left":1,"Top":2,"Width":30,"Height":40})", region_text,
         "none"},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        const fs::path& path = reader.path;
        // Spaces after the JSON keep it valid, so the size alone decides whether the file is read.
        // `size` must not be smaller than the good text, as the difference is unsigned.
        const auto padded = [&](std::size_t size) { return reader.good + std::string(size - reader.good.size(), ' '); };
        write(path, reader.good);
        const std::string good = reader.load();
        // If the good file and a missing one gave the same text, none of the cases below could
        // tell them apart.
        ASSERT_NE(good, reader.missing);
        struct Case {
            const char* name;
            std::function<void()> make;
            bool read;
        };
        // /dev/zero has no end and a FIFO without a writer blocks a plain open for reading, so a
        // loader that did not look at the file's type would hang on them. The open brackets are
        // exactly at the size limit: they pass that check and have to be turned down by the parser
        // without exhausting the stack.
        const Case cases[] = {
            {"regular file of exactly the limit", [&] { write(path, padded(glimtra::MAX_SMALL_FILE_BYTES)); }, true},
            {"regular file one byte over", [&] { write(path, padded(glimtra::MAX_SMALL_FILE_BYTES + 1)); }, false},
            {"link to a regular file",
             [&] {
                 write(root_ / "elsewhere.json", reader.good);
                 fs::create_symlink(root_ / "elsewhere.json", path);
             },
             true},
            {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", path); }, false},
            {"FIFO without a writer", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false},
            {"directory", [&] { fs::create_directory(path); }, false},
            {"a mebibyte of open brackets", [&] { write(path, std::string(glimtra::MAX_SMALL_FILE_BYTES, '[')); },
             false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Removes a link and not its target. Without this the next write() would go through
            // the link of the case before, or block on its FIFO.
            fs::remove_all(path);
            c.make();
            // std::launch::async forces a thread of its own. A deferred call would start only in
            // get(), on this thread, and the five-second limit would not apply to it.
            auto loading = std::async(std::launch::async, reader.load);
            // A future from std::async waits for its thread in get() and again when destroyed, so
            // a stuck loader has to be released or the test would never end. Opening the FIFO for
            // writing lets the reader's open return, and closing it gives the reader an end of
            // file.
            if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
                // Release a reader stuck on the FIFO so that the test can end, then fail.
                const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
                ADD_FAILURE() << "loading hangs";
            }
            EXPECT_EQ(loading.get(), c.read ? good : reader.missing);
        }
        fs::remove_all(path);
    }
}

// Fixes the key order, the two-space indent, the decimal point of whole numbers such as 520.0,
// null for an absent position, and that no newline follows the closing brace.
TEST(SettingsSerialize, DefaultsHaveTheExactLayout) {
    EXPECT_EQ(glimtra::serialize_settings(glimtra::default_settings()),
              "{\n"
              "  \"AppLanguage\": \"tr\",\n"
              "  \"ImageSource\": \"en\",\n"
              "  \"ImageTarget\": \"tr\",\n"
              "  \"TextSource\": \"tr\",\n"
              "  \"TextTarget\": \"en\",\n"
              "  \"Pin\": true,\n"
              "  \"BackgroundOpacity\": 0.93,\n"
              "  \"Left\": null,\n"
              "  \"Top\": null,\n"
              "  \"Width\": 520.0,\n"
              "  \"Height\": 880.0\n"
              "}");
}

// Copying as one line is a later key: a file that leaves it off is the eleven-key file, byte for
// byte; one that turns it on gets one more member at the end.
TEST(SettingsSerialize, CopyOneLineIsWrittenOnlyWhenOn) {
    Settings settings = glimtra::default_settings();
    const std::string off = glimtra::serialize_settings(settings);
    EXPECT_EQ(off.find("CopyOneLine"), std::string::npos);
    settings.copy_one_line = true;
    const std::string on = glimtra::serialize_settings(settings);
    // The last two characters of the short form are the newline and the closing brace. They are
    // cut off, the extra member follows after a comma, and both are put back.
    EXPECT_EQ(on, off.substr(0, off.size() - 2) + ",\n  \"CopyOneLine\": true\n}");
    EXPECT_EQ(glimtra::parse_settings(on), settings);
}

// Whole numbers keep a ".0" and negative zero keeps its sign. An exponent appears where it makes
// the text shorter, as in 1e-07. JSON has no infinity or NaN, so those become null.
TEST(SettingsSerialize, FloatsAndTextsAreWrittenInShortestExactForm) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<float, std::string>> floats = {
        {0.1f, "0.1"},
        {700.5f, "700.5"},
        {-12.75f, "-12.75"},
        {1e-7f, "1e-07"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {1e6f, "1000000.0"},
        {16777216.0f, "16777216.0"},
        {3.4028235e38f, "3.4028235e+38"},
        {inf, "null"},
        {-inf, "null"},
        {std::numeric_limits<float>::quiet_NaN(), "null"},
    };
    for (const auto& [value, text] : floats) {
        SCOPED_TRACE(text);
        // The fields are set directly and the serializer writes them as they are, so values far
        // outside the allowed range can be checked here.
        Settings s;
        s.left = value;
        s.width = value;
        const std::string out = glimtra::serialize_settings(s);
        // The newline and two spaces before the key and the comma after the value tie the match to
        // the complete value: "0.1" would not match a line holding 0.10000000149.
        EXPECT_NE(out.find("\n  \"Left\": " + text + ",\n"), std::string::npos) << out;
        EXPECT_NE(out.find("\n  \"Width\": " + text + ",\n"), std::string::npos) << out;
    }

    Settings s;
    s.app_language = "a\"b\\c\n\x01ğ";
    EXPECT_NE(glimtra::serialize_settings(s).find(R"("AppLanguage": "a\"b\\c\n\u0001ğ",)"),
              std::string::npos);
}

TEST(SettingsSerialize, EveryFloatReadsBackBitForBit) {
    // A spread of bit patterns over all finite floats, plus the smallest subnormal.
    std::vector<float> values{std::numeric_limits<float>::denorm_min(), -1e-45f, 0.93f};
    // The counter has 64 bits because a 32-bit one could never pass 0xFFFFFFFF and the loop would
    // not end. Steps of 429497 give 10,000 bit patterns; the infinite and NaN ones among them are
    // dropped below.
    for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 429497) {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (std::isfinite(f)) values.push_back(f);
    }
    for (float value : values) {
        Settings s;
        s.left = value;
        s.top = -value;
        s.background_opacity = value;
        // parse_settings() returns numbers as the file has them. Clamping to the ranges belongs to
        // load_settings(), and doing it in the parser would break this round trip.
        const auto back = glimtra::parse_settings(glimtra::serialize_settings(s));
        ASSERT_TRUE(back) << value;
        // Bit patterns are compared because == holds between 0.0 and -0.0 and would miss a lost
        // sign.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(*back->left), std::bit_cast<std::uint32_t>(value));
        ASSERT_EQ(std::bit_cast<std::uint32_t>(*back->top), std::bit_cast<std::uint32_t>(-value));
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back->background_opacity),
                  std::bit_cast<std::uint32_t>(value));
    }
}

TEST_F(SettingsFileTest, SaveWritesSerializedTextDurablyAndLoadReadsItBack) {
    ::setenv("LOCALAPPDATA", (root_ / "not" / "yet").c_str(), 1);
    // Every number lies inside its allowed range, so the repair done on loading changes nothing
    // and the record can come back equal.
    const Settings saved{"de", "es", "it", "pt", "en", false, 0.42f, -1920.0f, 33.5f, 777.7f, 1100.0f};
    glimtra::save_settings(saved, NO_ARGS);

    // None of these folders exists before the save, which has to create the whole chain.
    const fs::path folder = root_ / "not" / "yet" / "GlimtraTranslator";
    EXPECT_EQ(read(folder / "settings.json"), glimtra::serialize_settings(saved));
    EXPECT_EQ(glimtra::load_settings(), saved);

    // folder_names() lists the fixture's usual folder, and this test saves to a deeper one, so the
    // names are gathered here.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"settings.json"}) << "no temporary file left";
}

TEST_F(SettingsFileTest, SaveReplacesPrimaryAndLeavesFallbackAlone) {
    write(primary(), "{");
    write(fallback(), R"({"AppLanguage": "it"})");
    ASSERT_EQ(glimtra::load_settings().app_language, "it");

    const Settings repaired = glimtra::load_settings();
    glimtra::save_settings(repaired, NO_ARGS);
    EXPECT_EQ(read(primary()), glimtra::serialize_settings(repaired));
    EXPECT_EQ(read(fallback()), R"({"AppLanguage": "it"})");
    // The .bad file comes from loading the broken "{" and not from the save. window.json is still
    // there with its old text, since a save writes only the primary file.
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"settings.json", "settings.json.bad", "window.json"}));
}

TEST_F(SettingsFileTest, SmokeSwitchAnywhereSuppressesTheSave) {
    // The switch counts at any position, even the first, where the program's name usually stands.
    // The test looks for the folder itself, so a suppressed save may not create even that.
    const std::vector<std::vector<std::string>> smoke_args = {
        {"glimtra", "--ui-smoke"},
        {"glimtra", "--ui-smoke", "shot.png"},
        {"glimtra", "other", "--ui-smoke", "shot.png"},
        {"--ui-smoke"},
    };
    for (const auto& args : smoke_args) {
        glimtra::save_settings(glimtra::default_settings(), args);
        EXPECT_FALSE(fs::exists(folder())) << args.back();
    }

    // Another letter case, an added value and a leading space each make a different argument, so
    // this save takes place.
    glimtra::save_settings(glimtra::default_settings(),
                           std::vector<std::string>{"glimtra", "--UI-smoke", "--ui-smoke=1", " --ui-smoke"});
    EXPECT_TRUE(fs::exists(primary())) << "only the exact switch counts";
}

TEST_F(SettingsFileTest, FailedSaveReportsOneLineAndKeepsThePreviousFile) {
    const Settings changed = edited([](Settings& s) { s.app_language = "de"; });

    write(primary(), "previous");
    std::string error;
    {
        // The serialized settings are longer than 100 bytes, while the error line has 47. The line
        // has to fit because captured stderr goes to a file too and falls under the same limit.
        // The enclosing block ends the limit before the checks that follow.
        const FileSizeLimit limit(100);  // the temporary file cannot be written in full, the message can
        testing::internal::CaptureStderr();
        EXPECT_EQ(std::get<glimtra::Message>(glimtra::save_settings(changed, NO_ARGS)),
                  (glimtra::Message{"SettingsNotSaved", {folder().string()}}));
        error = testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(error, "Could not save window settings: File too large\n");
    // The failed write hit the temporary file, so the primary file was not opened for writing and
    // keeps its old text.
    EXPECT_EQ(read(primary()), "previous");
    EXPECT_EQ(folder_names(), std::vector<std::string>{"settings.json"}) << "the temporary file is removed";

    // No folder can be made below a regular file, not even by root, so this save fails before
    // there is any temporary file.
    write(root_ / "plain-file", "x");  // the settings folder would lie under a regular file
    ::setenv("LOCALAPPDATA", (root_ / "plain-file").c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(std::get<glimtra::Message>(glimtra::save_settings(changed, NO_ARGS)),
              (glimtra::Message{"SettingsNotSaved", {(root_ / "plain-file" / "GlimtraTranslator").string()}}));
    error = testing::internal::GetCapturedStderr();
    // The reason is the system's own text, so only the form is fixed: the known beginning,
    // something after it, and a single newline at the very end.
    EXPECT_EQ(error.rfind("Could not save window settings: ", 0), 0u) << error;
    EXPECT_GT(error.size(), std::string("Could not save window settings: \n").size()) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_EQ(error.back(), '\n');
}

// A file that cannot be used is copied aside before the next save writes over it; only the
// latest such file is kept.
TEST_F(SettingsFileTest, UnusableSettingsFileIsKeptAsideOnce) {
    const fs::path bad = folder() / "settings.json.bad";
    // "tru" is cut short and breaks the JSON, so "de" is not taken from it either. There is no
    // window.json here, which leaves the defaults.
    write(primary(), R"({"AppLanguage": "de", "Pin": tru})");
    EXPECT_EQ(glimtra::load_settings(), glimtra::default_settings());
    EXPECT_EQ(read(bad), R"({"AppLanguage": "de", "Pin": tru})");

    write(primary(), "\xFF not UTF-8");
    // Loading makes the copy; no save takes place in this test. By the time a save writes over
    // settings.json, the unusable text is already in the .bad file.
    glimtra::load_settings();
    EXPECT_EQ(read(bad), "\xFF not UTF-8") << "replaced by the newer unusable file";

    write(primary(), R"({"AppLanguage": "de"})");
    EXPECT_EQ(glimtra::load_settings().app_language, "de");
    EXPECT_EQ(read(bad), "\xFF not UTF-8") << "a good file is not copied";
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"settings.json", "settings.json.bad"}));
}

TEST(LocaleLanguage, FollowsTheMessagesLocaleAsGettextDoes) {
    struct Case {
        std::map<std::string, std::string> env;
        std::optional<std::string_view> language;
    };
    // LC_ALL goes before LC_MESSAGES and that before LANG; the part ahead of "_", "." or "@" names
    // the language. LANGUAGE is looked at only when those give a locale other than C, and its
    // first supported entry wins: "fr:de:en" gives "de" because "fr" is not supported. "deu" is
    // not shortened to "de".
    const Case cases[] = {
        {{{"LANG", "de_DE.UTF-8"}}, "de"},
        {{{"LANG", "es_ES.UTF-8"}, {"LC_MESSAGES", "it_IT.UTF-8"}}, "it"},
        {{{"LANG", "es_ES.UTF-8"}, {"LC_MESSAGES", "it_IT"}, {"LC_ALL", "pt_BR.UTF-8"}}, "pt"},
        {{{"LC_ALL", ""}, {"LANG", "tr_TR.UTF-8"}}, "tr"},  // empty counts as unset
        {{{"LANG", "en_GB.UTF-8"}, {"LANGUAGE", "fr:de:en"}}, "de"},  // LANGUAGE first, in its order
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}, std::nullopt},   // ...but not for the C locale
        {{{"LANGUAGE", "de"}}, std::nullopt},
        {{{"LANG", "fr_FR.UTF-8"}}, std::nullopt},
        {{{"LANG", "deu"}}, std::nullopt},
        {{{"LANG", "de@euro"}}, "de"},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Stands in for the process environment, so the test needs no setenv(). A variable that is
        // absent gives nullopt and one that is set but empty gives an empty text, two states the
        // lookup has to treat alike.
        const auto reader = [&c](const char* name) -> std::optional<std::string> {
            const auto found = c.env.find(name);
            if (found == c.env.end()) return std::nullopt;
            return found->second;
        };
        EXPECT_EQ(glimtra::locale_language(reader), c.language) << testing::PrintToString(c.env);
    }
}

// Windows names the user's language by a LANGID: the primary language decides, whatever the region.
TEST(WindowsLanguage, ThePrimaryLanguageOfTheLanguageId) {
    // The low ten bits of a LANGID are its primary language: 0x0409 and 0x0809 both leave 0x09 and
    // give "en". 0x040c and 0x0000 stand for no supported language and give nothing.
    const std::pair<unsigned short, std::optional<std::string_view>> cases[] = {
        {0x041f, "tr"}, {0x0409, "en"}, {0x0809, "en"}, {0x0407, "de"}, {0x0c0a, "es"},
        {0x0410, "it"}, {0x0416, "pt"}, {0x0816, "pt"}, {0x040c, std::nullopt}, {0x0000, std::nullopt},
    };
    for (const auto& [id, language] : cases) EXPECT_EQ(glimtra::windows_language(id), language) << std::hex << id;
}

// Without a settings file the user's own language is the locale's; once a file exists it wins.
TEST_F(SettingsFileTest, FirstRunLanguagesFollowTheLocale) {
    struct Case {
        const char* lang;
        const char* own;
        const char* other;
    };
    // The user's own language becomes the interface language, the target for images and the source
    // for texts. The other side is "en", or "tr" when the user's own is already "en". An
    // unsupported locale such as fr_FR ends with the plain defaults.
    for (const Case& c : {Case{"de_DE.UTF-8", "de", "en"}, Case{"en_US.UTF-8", "en", "tr"},
                          Case{"pt_PT.UTF-8", "pt", "en"}, Case{"fr_FR.UTF-8", "tr", "en"}}) {
        ::setenv("LANG", c.lang, 1);
        const Settings loaded = glimtra::load_settings();
        EXPECT_EQ(loaded, edited([&c](Settings& s) {
                      s.app_language = s.image_target = s.text_source = c.own;
                      s.image_source = s.text_target = c.other;
                  })) << c.lang;
    }

    ::setenv("LANG", "de_DE.UTF-8", 1);
    // An empty object names no language, and yet the German locale is not used: what counts is
    // that the file is there, not which keys it holds.
    write(primary(), "{}");
    EXPECT_EQ(glimtra::load_settings(), glimtra::default_settings()) << "a settings file wins";
    write(primary(), "{");
    EXPECT_EQ(glimtra::load_settings(), glimtra::default_settings()) << "an unusable file is no first run";
}

// A settings.json that is a link (to a file kept with the user's other dotfiles, say) stays a link:
// the save replaces the file it points to.
TEST_F(SettingsFileTest, SaveWritesThroughALinkedSettingsFile) {
    write(root_ / "dotfiles" / "glimtra.json", "{}");
    fs::create_directories(folder());
    fs::create_symlink(root_ / "dotfiles" / "glimtra.json", primary());
    const Settings changed = edited([](Settings& s) { s.app_language = "pt"; });
    glimtra::save_settings(changed, NO_ARGS);
    // Renaming a temporary file over the link would turn the link into a regular file, so the save
    // has to find the target first and replace that.
    EXPECT_TRUE(fs::is_symlink(primary()));
    EXPECT_EQ(read(root_ / "dotfiles" / "glimtra.json"), glimtra::serialize_settings(changed));
    EXPECT_EQ(glimtra::load_settings(), changed);
    EXPECT_EQ(folder_names(), std::vector<std::string>{"settings.json"});
}

// Without HOME the settings folder lies in the shared temporary folder, where another user could
// have made it first: such a folder is neither read nor written.
TEST_F(SettingsFileTest, AFolderOfAnotherUserIsRefused) {
    // Changing a folder's owner to another user is a privileged call, so the test can run only as
    // root.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    write(primary(), R"({"AppLanguage": "de"})");
    write(folder() / "last-region.json", R"({"Left":1,"Top":2,"Width":30,"Height":40})");
    // Root may still read and write in a folder with another owner, so what is refused below is
    // refused by a check of the owner and not by the file permissions.
    ASSERT_EQ(::chown(folder().c_str(), 4242, 4242), 0);

    EXPECT_EQ(glimtra::load_settings(), glimtra::default_settings());
    EXPECT_EQ(glimtra::load_last_region(), std::nullopt);
    testing::internal::CaptureStderr();
    glimtra::save_settings(edited([](Settings& s) { s.app_language = "es"; }), NO_ARGS);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "Could not save window settings: the folder " + folder().string() +
                         " belongs to another user\n");
    // This save reports nothing that the test looks at; the unchanged text of last-region.json
    // below shows that it was refused.
    glimtra::save_last_region({5, 6, 70, 80});
    EXPECT_EQ(read(primary()), R"({"AppLanguage": "de"})");
    EXPECT_EQ(read(folder() / "last-region.json"), R"({"Left":1,"Top":2,"Width":30,"Height":40})");

    // With the owner put back the same bytes load again, which shows that the owner was the sole
    // reason for the refusal.
    ASSERT_EQ(::chown(folder().c_str(), ::geteuid(), ::getegid()), 0);
    EXPECT_EQ(glimtra::load_settings().app_language, "de");
}

TEST_F(SettingsFileTest, NewSettingsFolderIsPrivate) {
    glimtra::save_settings(glimtra::default_settings(), NO_ARGS);
    // The folder must have exactly mode 0700. A plain mkdir under the common umask 022 would give
    // 0755, so the mode has to be set on purpose.
    EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::owner_all);
}

// Saves killed mid-write leave their temporary files; those older than a minute go at the next
// start, younger ones may belong to another copy's save in progress.
TEST_F(SettingsFileTest, StaleTemporaryFilesAreRemoved) {
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    // A temporary file is known by its name: the stem of a kept file, sixteen lowercase
    // hexadecimal digits and ".tmp". Both stems are tried.
    const std::vector<std::string> stale{"settings.0123456789abcdef.tmp", "last-region.fedcba9876543210.tmp"};
    // The first name has the right form and is spared for being young. The others are spared for
    // their names: no digits part at all, uppercase digits, or too few digits.
    const std::vector<std::string> kept{"settings.1111111111111111.tmp", "settings.json", "notes.tmp",
                                        "settings.0123456789ABCDEF.tmp", "settings.0123.tmp"};
    for (const auto& name : stale) write(folder() / name, "{");
    for (const auto& name : kept) write(folder() / name, "{");
    for (const auto& name : stale) fs::last_write_time(folder() / name, old);
    for (const auto& name : kept) {
        // The remaining files are made two minutes old as well, so that only their names can save
        // them from removal.
        if (name != "settings.1111111111111111.tmp") fs::last_write_time(folder() / name, old);
    }
    glimtra::remove_stale_temporaries(folder());
    auto expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder_names(), expected);
}

// Copies of the program saving at the same moment: every save has its own temporary file, so
// the primary file always holds one complete record, and the last save to finish wins.
TEST_F(SettingsFileTest, ConcurrentSavesNeverMix) {
    constexpr int SAVERS = 6;
    constexpr int SAVES_EACH = 60;
    std::vector<Settings> records;
    // The records differ in width and left for each saver, so a file put together from two of them
    // equals none of the records.
    for (int i = 0; i < SAVERS; ++i) {
        records.push_back(edited([i](Settings& s) {
            s.app_language = i % 2 ? "de" : "es";
            s.width = 500.0f + static_cast<float>(i);
            s.left = -100.0f * static_cast<float>(i);
        }));
    }
    // The first save comes before the reader starts, so there is a file at the path from its first
    // read on.
    glimtra::save_settings(records[0], NO_ARGS);

    std::atomic<bool> saving{true};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (saving) {
            // Parses the primary file directly. load_settings() would hide a damaged file behind
            // the fallback or the defaults.
            const auto loaded = glimtra::parse_settings(read(primary()));
            // Counts a read as torn when the text does not parse, or when it parses to a record
            // that no saver wrote.
            if (!loaded || std::find(records.begin(), records.end(), *loaded) == records.end()) ++torn;
            ++reads;
        }
    });
    std::vector<std::thread> savers;
    for (int i = 0; i < SAVERS; ++i) {
        savers.emplace_back([&, i] {
            for (int k = 0; k < SAVES_EACH; ++k) glimtra::save_settings(records[static_cast<std::size_t>(i)], NO_ARGS);
        });
    }
    for (auto& saver : savers) saver.join();
    // The reader is stopped only after the savers have joined, so it keeps reading for as long as
    // files are being replaced.
    saving = false;
    reader.join();

    EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
    const auto last = glimtra::parse_settings(read(primary()));
    ASSERT_TRUE(last);
    // Which saver finishes last depends on timing, so the test accepts any of the records but
    // nothing else.
    EXPECT_NE(std::find(records.begin(), records.end(), *last), records.end());
    EXPECT_EQ(folder_names(), std::vector<std::string>{"settings.json"}) << "no temporary file left";
}

TEST_F(SettingsFileTest, BaseFolderFollowsTheEnvironment) {
    struct Case {
        const char* name;
        std::optional<std::string> local_app_data, config_home, home;
        fs::path expected_base;
    };
    const fs::path r = root_;
    // Each row removes or empties one more variable, so the next one in the order decides. An
    // empty value counts as unset, and HOME alone gets ".config" added.
    const std::vector<Case> cases = {
        {"LOCALAPPDATA first", r / "local", r / "xdg", r / "home", r / "local"},
        {"empty LOCALAPPDATA ignored", "", r / "xdg", r / "home", r / "xdg"},
        {"XDG_CONFIG_HOME next", std::nullopt, r / "xdg", r / "home", r / "xdg"},
        {"empty XDG_CONFIG_HOME ignored", std::nullopt, "", r / "home", r / "home" / ".config"},
        {"HOME/.config", std::nullopt, std::nullopt, r / "home", r / "home" / ".config"},
        {"temporary folder last", std::nullopt, std::nullopt, std::nullopt, r / "tmp"},
    };
    ::setenv("TMPDIR", (r / "tmp").c_str(), 1);
    fs::create_directory(r / "tmp");
    // An absent value unsets the variable instead of emptying it, because the two are separate
    // cases above. All three variables are set on each pass, so nothing is left over from the row
    // before.
    const auto set = [](const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set("LOCALAPPDATA", c.local_app_data);
        set("XDG_CONFIG_HOME", c.config_home);
        set("HOME", c.home);
        const auto paths = glimtra::settings_paths();
        EXPECT_EQ(paths.primary, c.expected_base / "GlimtraTranslator" / "settings.json");
        EXPECT_EQ(paths.fallback, c.expected_base / "GlimtraTranslator" / "window.json");

        // A real save shows that the chosen folder is also the one used, and that base folders
        // which do not exist yet are created.
        glimtra::save_settings(glimtra::default_settings(), NO_ARGS);
        EXPECT_TRUE(fs::is_regular_file(paths.primary));
    }
}

}  // namespace

namespace {

TEST_F(SettingsFileTest, LastRegionHasItsOwnFileBesideTheSettings) {
    EXPECT_EQ(glimtra::load_last_region(), std::nullopt) << "no file yet";
    // The left edge is negative, as it is for a region on a screen left of the main one, and it
    // has to keep its sign in the file.
    const glimtra::ScreenRegion region{-1280, 40, 640, 96};
    glimtra::save_last_region(region);
    EXPECT_EQ(read(folder() / "last-region.json"), "{\"Left\":-1280,\"Top\":40,\"Width\":640,\"Height\":96}\n");
    EXPECT_EQ(glimtra::load_last_region(), region);
    EXPECT_FALSE(fs::exists(primary())) << "the settings file is not touched";

    // The same in the other direction: saving the settings writes the usual text and leaves the
    // region's file as it was.
    glimtra::save_settings(glimtra::default_settings(), NO_ARGS);
    EXPECT_EQ(read(primary()), glimtra::serialize_settings(glimtra::default_settings()));
    EXPECT_EQ(glimtra::load_last_region(), region);
}

// The mode and the unsent reply have a file of their own too; the settings file never sees them.
TEST_F(SettingsFileTest, LastSessionHasItsOwnFileBesideTheSettings) {
    EXPECT_EQ(glimtra::load_last_session(), std::nullopt) << "no file yet";
    const glimtra::LastSession session{true, "see you \"there\"\nsoon ğış"};
    // The switch that suppresses a settings save does the same here, so the file must not appear
    // until the next call without it.
    glimtra::save_last_session(session, SMOKE_ARGS);
    EXPECT_FALSE(fs::exists(folder() / "last-session.json")) << "a smoke run keeps nothing";
    glimtra::save_last_session(session, NO_ARGS);
    // The session's flag is written as a word, "reply" for true, and the draft's quotes and
    // newline are escaped so that the file stays on one line.
    EXPECT_EQ(read(folder() / "last-session.json"),
              "{\"Mode\":\"reply\",\"Draft\":\"see you \\\"there\\\"\\nsoon ğış\"}\n");
    EXPECT_EQ(glimtra::load_last_session(), session);
    EXPECT_FALSE(fs::exists(primary())) << "the settings file is not touched";

    // A draft too long to be read back again keeps the mode at least.
    glimtra::save_last_session({true, std::string(glimtra::MAX_SMALL_FILE_BYTES, 'x')}, NO_ARGS);
    // The draft alone is as long as the largest file that is read, so the JSON around it would
    // push the file over the limit. The save drops the draft, and the mode is still there on
    // loading.
    EXPECT_EQ(glimtra::load_last_session(), (glimtra::LastSession{true, ""}));
}

TEST(LastSessionFile, EachMemberFallsBackOnItsOwn) {
    struct Case {
        const char* text;
        std::optional<glimtra::LastSession> session;
    };
    // Unlike the settings file, a member that is missing or has the wrong type takes its default
    // alone: "Reply" with a capital is not the known word and 5 is not a text, but the record
    // stands. A duplicate key, invalid UTF-8 or a document that is not an object rejects
    // everything.
    const Case cases[] = {
        {R"({"Mode":"reply","Draft":"hi"})", glimtra::LastSession{true, "hi"}},
        {R"({"Mode":"screen","Draft":""})", glimtra::LastSession{false, ""}},
        {R"({"Draft":"hi"})", glimtra::LastSession{false, "hi"}},
        {R"({"Mode":"Reply","Draft":5})", glimtra::LastSession{false, ""}},
        {R"({"Mode":"reply","Mode":"screen"})", std::nullopt},
        {R"(["reply","hi"])", std::nullopt},
        {"\"reply\"", std::nullopt},
        {"{\"Draft\":\"\xFF\"}", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(glimtra::parse_last_session(c.text), c.session) << c.text;
}

TEST(LastRegionFile, OnlyWholeUsableRectanglesAreRead) {
    struct Case {
        const char* text;
        std::optional<glimtra::ScreenRegion> region;
    };
    // A region is taken whole or not at all, with no repair. 4 by 4 is accepted and a width of 3
    // is not; a fraction, a text, a negative size or a missing member rejects it. A width of
    // 4294967296 is 2^32, whose low 32 bits are zero, and has to be refused instead of being cut
    // down. Extra keys are ignored.
    const Case cases[] = {
        {R"({"Left":5,"Top":6,"Width":7,"Height":8})", glimtra::ScreenRegion{5, 6, 7, 8}},
        {R"({"Height":4,"Width":4,"Top":-3,"Left":-2,"Extra":1})", glimtra::ScreenRegion{-2, -3, 4, 4}},
        {R"({"Left":5,"Top":6,"Width":3,"Height":8})", std::nullopt},
        {R"({"Left":5,"Top":6,"Width":7})", std::nullopt},
        {R"({"Left":5.5,"Top":6,"Width":7,"Height":8})", std::nullopt},
        {R"({"Left":5,"Top":6,"Width":-7,"Height":8})", std::nullopt},
        {R"({"Left":5,"Top":6,"Width":4294967296,"Height":8})", std::nullopt},
        {R"({"Left":"5","Top":6,"Width":7,"Height":8})", std::nullopt},
        {R"([5,6,7,8])", std::nullopt},
        {"", std::nullopt},
        {"{", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(glimtra::parse_last_region(c.text), c.region) << c.text;
}

TEST_F(SettingsFileTest, TodaysCharactersHaveTheirOwnFileBesideTheSettings) {
    // A missing file gives an empty record here, not nullopt as for the region and the session, so
    // callers can count on from it directly.
    EXPECT_EQ(glimtra::load_daily_usage(), glimtra::DailyUsage{}) << "no file yet";
    glimtra::save_daily_usage({"2026-12-16", 1234});
    EXPECT_EQ(read(folder() / "daily-usage.json"), "{\"Date\":\"2026-12-16\",\"Characters\":1234}\n");
    EXPECT_EQ(glimtra::load_daily_usage(), (glimtra::DailyUsage{"2026-12-16", 1234}));
    EXPECT_FALSE(fs::exists(primary())) << "the settings file is not touched";

    // A FIFO in its place is refused at once rather than waited on.
    fs::remove(folder() / "daily-usage.json");
    ASSERT_EQ(::mkfifo((folder() / "daily-usage.json").c_str(), 0600), 0);
    EXPECT_EQ(glimtra::load_daily_usage(), glimtra::DailyUsage{});
}

TEST(DailyUsageFile, ReadsOnlyADateAndAWholeCountAndStartsEachDayAtZero) {
    struct Case {
        const char* text;
        std::optional<glimtra::DailyUsage> usage;
    };
    // The date must have the year-month-day form with dashes, and the count must be a whole number
    // of at least 0. Both are required, in either order, and other keys are skipped.
    const Case cases[] = {
        {R"({"Date":"2026-12-16","Characters":0})", glimtra::DailyUsage{"2026-12-16", 0}},
        {R"({"Characters":99,"Date":"2025-01-31","Extra":true})", glimtra::DailyUsage{"2025-01-31", 99}},
        {R"({"Date":"2026-12-16","Characters":-1})", std::nullopt},
        {R"({"Date":"2026-12-16","Characters":1.5})", std::nullopt},
        {R"({"Date":"16.12.2026","Characters":1})", std::nullopt},
        {R"({"Date":"2026-12-16"})", std::nullopt},
        {"[]", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(glimtra::parse_daily_usage(c.text), c.usage) << c.text;

    const glimtra::DailyUsage yesterday{"2026-12-15", 4000};
    // On the same date the 50 are added to 4000; on another date the old count is dropped and the
    // new one starts at 50.
    EXPECT_EQ(glimtra::count_characters(yesterday, "2026-12-15", 50), (glimtra::DailyUsage{"2026-12-15", 4050}));
    EXPECT_EQ(glimtra::count_characters(yesterday, "2026-12-16", 50), (glimtra::DailyUsage{"2026-12-16", 50}));
    // Ties the two sides together: the date the program makes for today has to be in the form that
    // its own parser accepts.
    EXPECT_TRUE(glimtra::parse_daily_usage(glimtra::serialize_daily_usage({glimtra::local_date_today(), 7})));

    // A count at the top of its range stays there rather than starting again from a small number.
    constexpr std::uint64_t MOST = std::numeric_limits<std::uint64_t>::max();
    // Plain 64-bit addition would wrap here: 9 added to five below the maximum gives 3.
    EXPECT_EQ(glimtra::count_characters({"2026-12-15", MOST - 5}, "2026-12-15", 9), (glimtra::DailyUsage{"2026-12-15", MOST}));
    EXPECT_EQ(glimtra::count_characters({"2026-12-15", MOST}, "2026-12-15", MOST), (glimtra::DailyUsage{"2026-12-15", MOST}));
}

// Copies of the program sharing the count each add what they sent to the count as the file holds
// it then (copy A 9, copy B 20, copy A 2: 31), and copies adding at the same moment lose nothing.
TEST_F(SettingsFileTest, CopiesSharingTheCountEachAddTheirOwn) {
    // save_daily_usage() takes the characters to add, not a new total, and answers with the total
    // after adding. A failure is noted without stopping, because the fatal assertions cannot be
    // used in a function that returns a value.
    const auto add = [](const char* date, std::uint64_t characters) {
        const auto counted = glimtra::save_daily_usage({date, characters});
        EXPECT_TRUE(std::holds_alternative<glimtra::DailyUsage>(counted));
        return std::holds_alternative<glimtra::DailyUsage>(counted) ? std::get<glimtra::DailyUsage>(counted)
                                                                      : glimtra::DailyUsage{};
    };
    EXPECT_EQ(add("2026-12-16", 9).characters, 9u);
    EXPECT_EQ(add("2026-12-16", 20).characters, 29u);
    EXPECT_EQ(add("2026-12-16", 2), (glimtra::DailyUsage{"2026-12-16", 31}));
    EXPECT_EQ(add("2026-12-17", 5), (glimtra::DailyUsage{"2026-12-17", 5})) << "a new day starts from 0";
    // A date before the one in the file changes nothing: the answer is the newer day's record, and
    // the one character is not counted there.
    EXPECT_EQ(add("2026-12-16", 1), (glimtra::DailyUsage{"2026-12-17", 5})) << "a copy still on yesterday";

    constexpr int ADDS = 60;
    std::vector<pid_t> copies;
    for (int copy = 0; copy < 2; ++copy) {
        // Real processes are used because the count is shared between copies of the program, so a
        // lock that works only between threads would not do.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < ADDS; ++i) glimtra::save_daily_usage({"2026-12-18", 1});
            // Ends the child on the spot. Returning into the test would run TearDown() there and
            // delete the folder while the other processes still use it.
            std::_Exit(0);
        }
        copies.push_back(pid);
    }
    for (const pid_t pid : copies) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Two copies with 60 adds of 1 each make 120. If one copy read the count before the other had
    // written its own, an add would be lost and the sum would be smaller.
    EXPECT_EQ(glimtra::load_daily_usage(), (glimtra::DailyUsage{"2026-12-18", 2 * ADDS}));

    // A copy that keeps the lock delays the others by the lock's patience only: compared with an
    // add that had the lock at once, on a machine as busy as it is now.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(add("2026-12-18", 1).characters, 2u * ADDS + 1);
    const auto uncontended = std::chrono::steady_clock::now() - start;
    // Opened without O_CREAT, so this also requires that the lock file is still there after the
    // earlier adds.
    const int holder = ::open((folder() / "daily-usage.json.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // A flock() lock belongs to the open file and not to the process, so this one holds off the
    // add below although both are in the same process.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    start = std::chrono::steady_clock::now();
    // The add still counts while the lock is held by another: after its patience runs out it goes
    // on without the lock, from 121 to 122.
    EXPECT_EQ(add("2026-12-18", 1).characters, 2u * ADDS + 2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, glimtra::LOCK_PATIENCE + 4 * uncontended + std::chrono::seconds(1));
    ::close(holder);
}

// A file the program keeps is replaced through a link only when the link leads to a regular file
// or to nothing yet. A FIFO, a device or a folder, behind links or in the file's own place, is
// left as it is, and so is the link: the save fails and says why.
TEST_F(SettingsFileTest, OnlyARegularFileOrNothingIsReplacedThroughALink) {
    const fs::path place = root_ / "elsewhere";
    const fs::path path = folder() / "daily-usage.json";
    // A device node of the test's own as root (who could replace /dev/null); else /dev/null.
    const auto device = [&] {
        if (::geteuid() != 0) return fs::path("/dev/null");
        EXPECT_EQ(::mknod((place / "device").c_str(), S_IFCHR | 0600, ::makedev(1, 3)), 0);
        return place / "device";
    };
    const auto fifo = [&] {
        EXPECT_EQ(::mkfifo((place / "fifo").c_str(), 0600), 0);
        return place / "fifo";
    };
    struct Case {
        const char* name;
        std::function<fs::path()> make;  // answers where the links lead
        // How many links lie between the kept file's path and what make() answers. 0 means that
        // the FIFO is created at the path itself, by the loop below and not by make().
        int links;
        bool replaced;
    };
    const Case cases[] = {
        {"link to a regular file", [&] { write(place / "file", "old"); return place / "file"; }, 1, true},
        {"link to nothing yet", [&] { return place / "new"; }, 1, true},
        {"link to a FIFO", fifo, 1, false},
        {"link to a device", device, 1, false},
        {"link to a folder", [&] { fs::create_directory(place / "folder"); return place / "folder"; }, 1, false},
        {"link to a link to a FIFO", fifo, 2, false},
        {"a FIFO in the file's place", [&] { return path; }, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with two empty folders, so the same names can be used again and an
        // earlier link cannot lead a new one astray.
        fs::remove_all(folder());
        fs::remove_all(place);
        fs::create_directories(folder());
        fs::create_directories(place);
        fs::path end = c.make();
        if (c.links == 0) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
        if (c.links == 2) fs::create_symlink(end, place / "hop");
        // With two links the chain runs from the path to "hop" and from there to the end, so
        // looking only one link ahead would see another link and miss the FIFO.
        if (c.links > 0) fs::create_symlink(c.links == 2 ? place / "hop" : end, path);
        // symlink_status() does not follow links, so this is the type of the thing at the end of
        // the chain, to be compared after the refused save.
        const auto type_before = fs::symlink_status(end).type();

        const auto saved = glimtra::replace_file(path, "{}\n");
        EXPECT_EQ(std::holds_alternative<glimtra::Done>(saved), c.replaced);
        EXPECT_EQ(fs::is_symlink(path), c.links > 0) << "the link stays";
        if (c.replaced) {
            EXPECT_EQ(read(end), "{}\n");
        } else {
            EXPECT_EQ(fs::symlink_status(end).type(), type_before) << "left as it was";
            const auto* failure = std::get_if<glimtra::Message>(&saved);
            ASSERT_NE(failure, nullptr);
            EXPECT_EQ(failure->key.name(), "Failed");
            // The message names the path the program uses, even when what stands in the way lies
            // behind a link.
            EXPECT_NE(failure->args.front().find(path.string() + " is not a regular file"), std::string::npos)
                << failure->args.front();
        }
        // Both folders are searched, because a temporary file could have been made beside the link
        // or beside its target.
        for (const fs::path& where : {folder(), place}) {
            for (const auto& entry : fs::directory_iterator(where)) {
                EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
            }
        }
    }
}

}  // namespace
