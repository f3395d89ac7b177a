#include "platform/recognition/tesseract_ocr.hpp"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>


#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace glimtra {

namespace {

#if defined(_WIN32)
constexpr const char* NULL_DEVICE = "NUL";
#else
constexpr const char* SYSTEM_TESSDATA = "/usr/share/tesseract-ocr/5/tessdata";
constexpr const char* NULL_DEVICE = "/dev/null";
#endif
constexpr std::string_view SUFFIX = ".traineddata";

// Screen captures carry no resolution; without one Tesseract guesses and says so on stderr.
// Screens are about 96 pixels per inch.
constexpr int SOURCE_RESOLUTION = 96;

// Chat captures are one block of left-aligned lines; automatic segmentation splits them into
// columns and drops short lines.
constexpr auto PAGE_SEGMENTATION = tesseract::PSM_SINGLE_BLOCK;

// Tesseract reads a line again inverted when it is unsure of it. The picture it gets is already
// dark on light, its polarity checked by the candidates' confidence, so that second reading
// changed no reading of our pictures but doubled the time spent on junk (busy grounds, unreadable
// glyphs). A textless gradient it once read as text no longer reaches Tesseract (no edges).
constexpr const char* READ_LINES_INVERTED = "0";

// Tesseract parallelises parts of a reading with OpenMP, whose threads spin while they wait for
// work. On a machine whose cores are busy with a game that made a one-line reading take four times
// as long, for twice the CPU time. The reading thread keeps its parallel regions to itself.
// (Looked up at run time: a Tesseract built without OpenMP has no such library.)
void read_on_this_thread_only() {
#if defined(_WIN32)
    // The Windows build's Tesseract is built without OpenMP.
#else
    using SetLevels = void (*)(int);
    static const auto set_max_active_levels =
        reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    if (set_max_active_levels != nullptr) set_max_active_levels(0);
#endif
}

struct Iso639 {
    std::string_view three;
    std::string_view two;
};

// ISO 639-2 names Tesseract uses for its language files, with their two-letter codes.
constexpr Iso639 ISO_639[] = {
    {"afr", "af"}, {"amh", "am"}, {"ara", "ar"}, {"asm", "as"}, {"aze", "az"}, {"bel", "be"},
    {"ben", "bn"}, {"bod", "bo"}, {"bos", "bs"}, {"bre", "br"}, {"bul", "bg"}, {"cat", "ca"},
    {"ces", "cs"}, {"chi", "zh"}, {"cos", "co"}, {"cym", "cy"}, {"dan", "da"}, {"deu", "de"},
    {"div", "dv"}, {"dzo", "dz"}, {"ell", "el"}, {"eng", "en"}, {"epo", "eo"}, {"est", "et"},
    {"eus", "eu"}, {"fao", "fo"}, {"fas", "fa"}, {"fin", "fi"}, {"fra", "fr"}, {"fry", "fy"},
    {"gla", "gd"}, {"gle", "ga"}, {"glg", "gl"}, {"guj", "gu"}, {"hat", "ht"}, {"heb", "he"},
    {"hin", "hi"}, {"hrv", "hr"}, {"hun", "hu"}, {"hye", "hy"}, {"iku", "iu"}, {"ind", "id"},
    {"isl", "is"}, {"ita", "it"}, {"jav", "jv"}, {"jpn", "ja"}, {"kan", "kn"}, {"kat", "ka"},
    {"kaz", "kk"}, {"khm", "km"}, {"kir", "ky"}, {"kor", "ko"}, {"kur", "ku"}, {"lao", "lo"},
    {"lat", "la"}, {"lav", "lv"}, {"lit", "lt"}, {"ltz", "lb"}, {"mal", "ml"}, {"mar", "mr"},
    {"mkd", "mk"}, {"mlt", "mt"}, {"mon", "mn"}, {"mri", "mi"}, {"msa", "ms"}, {"mya", "my"},
    {"nep", "ne"}, {"nld", "nl"}, {"nor", "no"}, {"oci", "oc"}, {"ori", "or"}, {"pan", "pa"},
    {"pol", "pl"}, {"por", "pt"}, {"pus", "ps"}, {"que", "qu"}, {"ron", "ro"}, {"rus", "ru"},
    {"san", "sa"}, {"sin", "si"}, {"slk", "sk"}, {"slv", "sl"}, {"snd", "sd"}, {"spa", "es"},
    {"sqi", "sq"}, {"srp", "sr"}, {"sun", "su"}, {"swa", "sw"}, {"swe", "sv"}, {"tam", "ta"},
    {"tat", "tt"}, {"tel", "te"}, {"tgk", "tg"}, {"tgl", "tl"}, {"tha", "th"}, {"tir", "ti"},
    {"ton", "to"}, {"tur", "tr"}, {"uig", "ug"}, {"ukr", "uk"}, {"urd", "ur"}, {"uzb", "uz"},
    {"vie", "vi"}, {"yid", "yi"}, {"yor", "yo"},
};

// Script variants that read present-day text; others (vertical, Fraktur, historic) are left out.
constexpr Iso639 SCRIPTS[] = {{"sim", "Hans"}, {"tra", "Hant"}, {"cyrl", "Cyrl"}, {"latn", "Latn"}};

template <std::size_t N>
std::string_view lookup(const Iso639 (&table)[N], std::string_view key) {
    for (const auto& entry : table) {
        if (entry.three == key) return entry.two;
    }
    return {};
}

#if defined(_WIN32)
// The languages ship with the program, in "tessdata" beside it.
std::filesystem::path default_tessdata() {
    if (const wchar_t* prefix = _wgetenv(L"TESSDATA_PREFIX"); prefix != nullptr && *prefix != L'\0') return prefix;
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length == 0) return "tessdata";
        if (length < program.size()) {
            program.resize(length);
            break;
        }
        program.resize(program.size() * 2);
    }
    return std::filesystem::path(program).parent_path() / "tessdata";
}
#else
std::filesystem::path default_tessdata() {
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    if (prefix != nullptr && *prefix != '\0') return prefix;
    return SYSTEM_TESSDATA;
}
#endif

// Base names of the language files, sorted; empty when the folder cannot be read.
std::vector<std::string> traineddata_names(const std::filesystem::path& folder, std::error_code& error) {
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().string();
        if (file.size() <= SUFFIX.size() || !file.ends_with(SUFFIX)) continue;
        if (!it->is_regular_file(error)) {
            error.clear();
            continue;
        }
        names.push_back(file.substr(0, file.size() - SUFFIX.size()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Idle loaded models by language file name, at most one each.
class TesseractPlatform::ModelPool {
public:
    std::unique_ptr<tesseract::TessBaseAPI> take(const std::string& language) {
        const std::lock_guard lock(mutex_);
        const auto idle = idle_.find(language);
        if (idle == idle_.end()) return nullptr;
        auto api = std::move(idle->second);
        idle_.erase(idle);
        return api;
    }

    // Kept unless another engine of this language came back first.
    void give_back(const std::string& language, std::unique_ptr<tesseract::TessBaseAPI> api) {
        const std::lock_guard lock(mutex_);
        if (!idle_.contains(language)) idle_.emplace(language, std::move(api));
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<tesseract::TessBaseAPI>> idle_;
};

namespace {

bool stopped(const ReadingControl& control) {
    return std::chrono::steady_clock::now() >= control.deadline || (control.cancel && control.cancel->load());
}

// One loaded language, lent by the platform's pool and given back to it when dropped.
class TesseractEngine : public OcrEngine {
public:
    TesseractEngine(std::shared_ptr<TesseractPlatform::ModelPool> pool, std::string language,
                    std::unique_ptr<tesseract::TessBaseAPI> api, const recipe::ReaderTuning& tuning)
        : pool_(std::move(pool)), language_(std::move(language)), api_(std::move(api)), tuning_(tuning) {}
    ~TesseractEngine() override { pool_->give_back(language_, std::move(api_)); }
    TesseractEngine(const TesseractEngine&) = delete;
    TesseractEngine& operator=(const TesseractEngine&) = delete;

    PlatformResult<EngineReading> recognize(const std::vector<std::uint8_t>& bgra, std::uint32_t width,
                                            std::uint32_t height, const ReadingControl& control) override {
        if (width == 0 || height == 0 || width > TesseractPlatform::MAX_IMAGE_DIMENSION ||
            height > TesseractPlatform::MAX_IMAGE_DIMENSION || !holds_pixels(bgra.size(), width, height)) {
            return PlatformError{.detail = "Tesseract cannot read a picture of " + std::to_string(width) + " x " +
                                           std::to_string(height) + " pixels from " +
                                           std::to_string(bgra.size()) + " bytes"};
        }
        read_on_this_thread_only();  // for every Tesseract call of this reading
        const recipe::GreyImage grey = recipe::grey_from_bgra(bgra.data(), width, height);
        if (!recipe::has_edges(grey, tuning_)) return EngineReading{{}, false, 0.0f};  // surely no text
        std::optional<PlatformError> error;
        const auto read = [&](const recipe::GreyImage& picture) -> std::optional<std::vector<recipe::RecognizedWord>> {
            const int scale = std::max(1, static_cast<int>(picture.width / width));
            auto words = read_words(picture, SOURCE_RESOLUTION * scale, control);
            if (auto* failure = std::get_if<PlatformError>(&words)) {
                error = std::move(*failure);
                return std::nullopt;
            }
            auto found = std::get<std::optional<std::vector<recipe::RecognizedWord>>>(std::move(words));
            if (found) {
                for (recipe::RecognizedWord& word : *found) {  // in the capture's pixels
                    word.left /= scale;
                    word.top /= scale;
                    word.right = (word.right + scale - 1) / scale;
                    word.bottom = (word.bottom + scale - 1) / scale;
                }
            }
            return found;
        };
        const auto finds_text = [&](const recipe::GreyImage& picture) -> std::optional<bool> {
            if (stopped(control)) return std::nullopt;
            const recipe::GreyImage looked = recipe::reduced_to(picture, tuning_.max_layout_pixels);
            return finds_text_blocks(looked, std::max(1, SOURCE_RESOLUTION * static_cast<int>(looked.width) /
                                                             static_cast<int>(width)));
        };
        const recipe::LineGrounds grounds = recipe::line_grounds(bgra.data(), width, height, tuning_);
        recipe::ChosenReading chosen = recipe::read_best(grey, grounds, read, finds_text, tuning_);
        if (error) return std::move(*error);
        if (chosen.stopped) return EngineReading{{}, true, std::nullopt};
        // In most fonts "I" is one stroke, which Tesseract writes as "|" unless its word list
        // decides; languages without the word keep the bar (and drop it as no word).
        const bool bar_is_i = api_->IsValidWord("I") != 0;
        EngineReading reading{{}, false, chosen.confidence};
        for (auto& line : recipe::keep_confident_lines(chosen.words, bar_is_i, tuning_)) {
            reading.lines.push_back(std::move(line.text));
            reading.shapes.push_back({line.left, line.top, line.right, line.bottom, line.sure});
        }
        return reading;
    }

private:
    // Whether Tesseract's own page layout (automatic segmentation, no reading) finds a block of
    // text in the picture: it takes noise and a busy ground's patterns for pictures.
    bool finds_text_blocks(const recipe::GreyImage& picture, int resolution) {
        api_->SetPageSegMode(tesseract::PSM_AUTO_ONLY);
        api_->SetImage(picture.pixels.data(), static_cast<int>(picture.width), static_cast<int>(picture.height), 1,
                       static_cast<int>(picture.width));
        api_->SetSourceResolution(resolution);
        bool text = false;
        std::unique_ptr<tesseract::PageIterator> it(api_->AnalyseLayout());
        if (it && !it->Empty(tesseract::RIL_BLOCK)) {
            do {
                text = PTIsTextType(it->BlockType());
            } while (!text && it->Next(tesseract::RIL_BLOCK));
        }
        it.reset();
        api_->Clear();
        api_->SetPageSegMode(PAGE_SEGMENTATION);
        return text;
    }

    // The words of one prepared picture; nullopt when the reading was stopped.
    PlatformResult<std::optional<std::vector<recipe::RecognizedWord>>> read_words(const recipe::GreyImage& picture,
                                                                                  int resolution,
                                                                                  const ReadingControl& control) {
        // Tesseract asks its monitor between words whether to stop: at the deadline, or when the
        // cancel flag is set.
        tesseract::ETEXT_DESC monitor;
        monitor.end_time = control.deadline;
        if (control.cancel != nullptr) {
            monitor.cancel = [](void* flag, int) { return static_cast<const std::atomic<bool>*>(flag)->load(); };
            monitor.cancel_this = const_cast<std::atomic<bool>*>(control.cancel);
        }
        if (stopped(control)) return std::nullopt;
        // What Tesseract learnt from earlier pictures (its adapted shapes, the words of the
        // "document") would make a reading depend on what this model read before.
        api_->ClearAdaptiveClassifier();
        api_->SetImage(picture.pixels.data(), static_cast<int>(picture.width), static_cast<int>(picture.height), 1,
                       static_cast<int>(picture.width));
        api_->SetSourceResolution(resolution);
        const int status = api_->Recognize(&monitor);
        if (stopped(control)) {
            api_->Clear();
            return std::nullopt;
        }
        if (status != 0) {
            api_->Clear();
            return PlatformError{.detail = "Tesseract could not recognise the picture"};
        }
        std::vector<recipe::RecognizedWord> words;
        std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
        if (it && !it->Empty(tesseract::RIL_WORD)) {
            do {
                std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
                recipe::RecognizedWord word{text ? std::string(text.get()) : std::string(),
                                            it->Confidence(tesseract::RIL_WORD),
                                            it->IsAtBeginningOf(tesseract::RIL_TEXTLINE),
                                            it->WordIsFromDictionary() || it->WordIsNumeric()};
                it->BoundingBox(tesseract::RIL_WORD, &word.left, &word.top, &word.right, &word.bottom);
                words.push_back(std::move(word));
            } while (it->Next(tesseract::RIL_WORD));
        }
        it.reset();
        api_->Clear();
        return words;
    }

    std::shared_ptr<TesseractPlatform::ModelPool> pool_;
    std::string language_;
    std::unique_ptr<tesseract::TessBaseAPI> api_;
    recipe::ReaderTuning tuning_;
};

// Loads one language; null when its data cannot be loaded. Tesseract reports a failed load on
// stderr unless its debug file is set first, so it is sent to the null device before loading.
std::unique_ptr<tesseract::TessBaseAPI> load_language(const std::string& folder, const std::string& language) {
    // Leptonica reports on stderr too, for example each time Tesseract asks a build without TIFF
    // for its bitmap font.
    setMsgSeverity(L_SEVERITY_NONE);
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    api->SetVariable("debug_file", NULL_DEVICE);
    if (api->Init(folder.c_str(), language.c_str(), tesseract::OEM_DEFAULT) != 0) {
        api->End();
        return nullptr;
    }
    api->SetPageSegMode(PAGE_SEGMENTATION);
    api->SetVariable("tessedit_do_invert", READ_LINES_INVERTED);
    return api;
}

}  // namespace

std::string tesseract_language_tag(std::string_view name) {
    const std::size_t underscore = name.find('_');
    const std::string_view language = lookup(ISO_639, name.substr(0, underscore));
    if (language.empty()) return {};
    std::string tag(language);
    if (underscore == std::string_view::npos) return tag;
    const std::string_view script = lookup(SCRIPTS, name.substr(underscore + 1));
    if (script.empty()) return {};
    return tag + "-" + std::string(script);
}

TesseractPlatform::TesseractPlatform(std::optional<std::filesystem::path> tessdata, const recipe::ReaderTuning& tuning)
    : tessdata_(tessdata ? std::move(*tessdata) : default_tessdata()), tuning_(tuning), pool_(std::make_shared<ModelPool>()) {}

std::uint32_t TesseractPlatform::max_image_dimension() const { return MAX_IMAGE_DIMENSION; }

PlatformResult<std::vector<std::string>> TesseractPlatform::available_languages() const {
    std::error_code error;
    const std::vector<std::string> names = traineddata_names(tessdata_, error);
    if (error) {
        return PlatformError{.detail = "Cannot read the Tesseract language folder " + tessdata_.string() + ": " +
                                       error.message()};
    }
    std::vector<std::string> tags;
    for (const auto& name : names) {
        std::string tag = tesseract_language_tag(name);
        if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
    }
    std::sort(tags.begin(), tags.end());
    return tags;
}

std::unique_ptr<OcrEngine> TesseractPlatform::try_create(const std::string& tag) const {
    std::error_code error;
    const std::vector<std::string> names = traineddata_names(tessdata_, error);
    const auto name = std::find_if(names.begin(), names.end(),
                                   [&](const std::string& n) { return tesseract_language_tag(n) == tag; });
    if (error || name == names.end()) return nullptr;
    auto api = pool_->take(*name);
    if (!api) api = load_language(tessdata_.string(), *name);
    if (!api) return nullptr;
    return std::make_unique<TesseractEngine>(pool_, *name, std::move(api), tuning_);
}

std::string TesseractPlatform::language_package(std::string_view code) const {
    for (const auto& entry : ISO_639) {
        if (entry.two == code) return "tesseract-ocr-" + std::string(entry.three);
    }
    return "tesseract-ocr-" + std::string(code);
}

}  // namespace glimtra
