#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "main/screen/recognition.hpp"
#include "platform/recognition/reading_recipe.hpp"

namespace glimtra {

// The recognizers are Tesseract's trained language files in one tessdata folder. Loading a
// language takes about a tenth of a second, so the models an engine was made with are kept when
// it is dropped (at most one idle model per language, shared by the copies of a platform) and
// lent to the next engine of that language.
class TesseractPlatform : public OcrPlatform {
public:
    // Longest side accepted. Tesseract takes sides up to 32767 pixels, but recognition time and
    // memory grow with the area, and 10000 x 10000 BGRA already needs 400 MB.
    static constexpr std::uint32_t MAX_IMAGE_DIMENSION = 10000;

    // Default folder: $TESSDATA_PREFIX when set, else the system's tessdata folder. The engines
    // read with `tuning` (the program uses the defaults; the bench tools vary them).
    explicit TesseractPlatform(std::optional<std::filesystem::path> tessdata = std::nullopt,
                               const recipe::ReaderTuning& tuning = {});

    const std::filesystem::path& tessdata() const { return tessdata_; }

    std::uint32_t max_image_dimension() const override;
    // Tags ("en", "tr", "zh-Hans", ...) of the installed language files, sorted; data that is no
    // language (osd, equ) and historic or special variants are left out.
    PlatformResult<std::vector<std::string>> available_languages() const override;
    std::unique_ptr<OcrEngine> try_create(const std::string& tag) const override;
    // Debian's package of a language's data: "tesseract-ocr-" and the file's name ("ita").
    std::string language_package(std::string_view code) const override;
    std::string data_location() const override { return tessdata_.string(); }

    class ModelPool;

private:
    std::filesystem::path tessdata_;
    recipe::ReaderTuning tuning_;
    std::shared_ptr<ModelPool> pool_;
};

// The language tag of a traineddata file's base name ("eng" gives "en", "chi_sim" gives
// "zh-Hans"); empty when it names no language this program can offer.
std::string tesseract_language_tag(std::string_view name);

}  // namespace glimtra
