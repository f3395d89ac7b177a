/*
 * Reads lines of text from pictures with Tesseract and tells which languages the installed data
 * files offer. The platform object scans the data folder on each request and turns file names into
 * language tags; creating an engine goes the other way, looking for the file whose name gives the
 * wanted tag. The engine remembers only folder and file name until its first picture, then keeps
 * the loaded Tesseract instance for later ones. Nothing here locks that instance, so calls on one
 * engine must not overlap.
 */
#include "platform/tesseract_ocr.hpp"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>

namespace glimtra {

namespace {

constexpr const char* SYSTEM_TESSDATA = "/usr/share/tesseract-ocr/5/tessdata";
constexpr std::string_view SUFFIX = ".traineddata";

// Screen captures carry no resolution; without one Tesseract guesses and says so on stderr.
// Screens are about 96 pixels per inch.
constexpr int SOURCE_RESOLUTION = 96;

// Chat captures are one block of left-aligned lines; automatic segmentation splits them into
// columns and drops short lines.
constexpr auto PAGE_SEGMENTATION = tesseract::PSM_SINGLE_BLOCK;

// One row of a lookup table: `three` is the key, `two` the result. The script table uses it too,
// so the lengths are not fixed: "cyrl" gives "Cyrl".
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

// Compares whole keys, case included, and returns an empty view for an unknown one. The views
// refer to string literals, so results stay valid for the whole run.
template <std::size_t N>
std::string_view lookup(const Iso639 (&table)[N], std::string_view key) {
    for (const auto& entry : table) {
        if (entry.three == key) return entry.two;
    }
    return {};
}

// An unset and an empty TESSDATA_PREFIX both fall back to the system folder. The folder must hold
// the language files directly, since the scan does not descend into subfolders.
std::filesystem::path default_tessdata() {
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    if (prefix != nullptr && *prefix != '\0') return prefix;
    return SYSTEM_TESSDATA;
}

// Base names of the language files, sorted; empty when the folder cannot be read.
std::vector<std::string> traineddata_names(const std::filesystem::path& folder, std::error_code& error) {
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().string();
        // A file named just ".traineddata" has no language name and is passed over. For
        // "eng.traineddata" the 15 characters less the suffix's 12 leave "eng".
        if (file.size() <= SUFFIX.size() || !file.ends_with(SUFFIX)) continue;
        if (!it->is_regular_file(error)) {
            // An entry whose type cannot be read is skipped and its error dropped, because callers
            // take a set `error` to mean that the folder itself could not be read.
            error.clear();
            continue;
        }
        names.push_back(file.substr(0, file.size() - SUFFIX.size()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Loading a language takes a good part of a second, so an engine loads its language on first
// use: a call that is answered by the source language's engine alone never loads the others.
class TesseractEngine : public OcrEngine {
public:
    TesseractEngine(std::string folder, std::string language)
        : folder_(std::move(folder)), language_(std::move(language)) {}
    // An engine that was never used, or whose loading failed, has no instance to end.
    ~TesseractEngine() override {
        if (api_) api_->End();
    }
    TesseractEngine(const TesseractEngine&) = delete;
    TesseractEngine& operator=(const TesseractEngine&) = delete;

    // Returns one string per text line, without trailing newlines. Loading comes first, so missing
    // language data is reported even when the picture is unusable too.
    std::variant<std::vector<std::string>, EngineError> recognize(const std::vector<std::uint8_t>& bgra,
                                                                  std::uint32_t width,
                                                                  std::uint32_t height) override {
        if (!api_ && !load()) {
            return EngineError{"Tesseract could not load the language data \"" + language_ + "\" from " + folder_};
        }
        // Computed in 64 bits: 40000 x 40000 x 4 is 6,400,000,000, more than 32 bits hold. The
        // dimension limits are tested before this number is used.
        const std::uint64_t bytes = std::uint64_t{width} * height * 4;
        // A buffer longer than the picture needs is accepted and its extra bytes are ignored; a
        // shorter one would be read past its end, so it is refused.
        if (width == 0 || height == 0 || width > TesseractPlatform::MAX_IMAGE_DIMENSION ||
            height > TesseractPlatform::MAX_IMAGE_DIMENSION || bgra.size() < bytes) {
            return EngineError{"Tesseract cannot read a picture of " + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels from " + std::to_string(bgra.size()) +
                               " bytes"};
        }
        // Tesseract reads four bytes per pixel as red, green, blue, alpha.
        std::vector<std::uint8_t> rgba(bgra.begin(), bgra.begin() + static_cast<std::ptrdiff_t>(bytes));
        // Swaps the first and third byte of each pixel: blue 10, green 20, red 30, alpha 255
        // becomes 30, 20, 10, 255. The length is a multiple of four, so i + 2 stays in range.
        for (std::size_t i = 0; i < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);

        api_->SetImage(rgba.data(), static_cast<int>(width), static_cast<int>(height), 4,
                       static_cast<int>(width) * 4);
        // The resolution belongs to the current image, so it is set after SetImage, for every
        // picture.
        api_->SetSourceResolution(SOURCE_RESOLUTION);
        if (api_->Recognize(nullptr) != 0) {
            // Clear drops the picture and its results but keeps the language loaded, so the engine
            // can go on with the next picture.
            api_->Clear();
            return EngineError{"Tesseract could not recognise the picture"};
        }
        std::vector<std::string> lines;
        // The caller owns the iterator. Without one the answer is an empty list, not an error.
        std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
        if (it) {
            do {
                std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                // In a do-while loop `continue` jumps to the condition, so a line without text is
                // skipped and the iterator still advances.
                if (!text) continue;
                std::string line(text.get());
                while (!line.empty() && line.back() == '\n') line.pop_back();
                lines.push_back(std::move(line));
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
        api_->Clear();
        return lines;
    }

private:
    // Sets api_ only once Init has succeeded, so after a failure the next picture tries to load
    // again.
    bool load() {
        // Tesseract's messages go to its debug file; the program keeps stderr quiet.
        const std::vector<std::string> keys{"debug_file"};
        const std::vector<std::string> values{"/dev/null"};
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        // `keys` and `values` pair up by index. The final false lets Init set debug parameters as
        // well; with true it would pass over "debug_file".
        if (api->Init(folder_.c_str(), language_.c_str(), tesseract::OEM_DEFAULT, nullptr, 0, &keys, &values,
                      false) != 0) {
            api->End();
            return false;
        }
        api->SetPageSegMode(PAGE_SEGMENTATION);
        api_ = std::move(api);
        return true;
    }

    std::string folder_;
    // The data file's base name, such as "chi_sim", not the language tag.
    std::string language_;
    std::unique_ptr<tesseract::TessBaseAPI> api_;
};

}  // namespace

// Splits at the first underscore: "chi_sim" gives "zh" and "Hans", so "zh-Hans", while "eng" has
// no script part and gives "en". An unknown language or script gives an empty tag: "chi_sim_vert"
// fails because "sim_vert" is not in the script table.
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

TesseractPlatform::TesseractPlatform(std::optional<std::filesystem::path> tessdata)
    : tessdata_(tessdata ? std::move(*tessdata) : default_tessdata()) {}

std::uint32_t TesseractPlatform::max_image_dimension() const { return MAX_IMAGE_DIMENSION; }

// Reads the folder anew on each call, so language files added while the program runs are found.
std::variant<std::vector<std::string>, EngineError> TesseractPlatform::available_languages() const {
    std::error_code error;
    const std::vector<std::string> names = traineddata_names(tessdata_, error);
    if (error) {
        return EngineError{"Cannot read the Tesseract language folder " + tessdata_.string() + ": " +
                           error.message()};
    }
    std::vector<std::string> tags;
    for (const auto& name : names) {
        std::string tag = tesseract_language_tag(name);
        if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
    }
    // File name order is not tag order: ces, chi_sim, eng give cs, zh-Hans, en, which becomes cs,
    // en, zh-Hans.
    std::sort(tags.begin(), tags.end());
    return tags;
}

// The tag must match exactly, case included. Null means an unreadable folder or no file for the
// tag; a file that exists but cannot be loaded shows only when the engine reads its first picture.
std::unique_ptr<OcrEngine> TesseractPlatform::try_create(const std::string& tag) const {
    std::error_code error;
    const std::vector<std::string> names = traineddata_names(tessdata_, error);
    const auto name = std::find_if(names.begin(), names.end(),
                                   [&](const std::string& n) { return tesseract_language_tag(n) == tag; });
    if (error || name == names.end()) return nullptr;
    return std::make_unique<TesseractEngine>(tessdata_.string(), *name);
}

}  // namespace glimtra
