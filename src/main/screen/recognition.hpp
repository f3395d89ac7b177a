#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "main/failure.hpp"
#include "main/screen/screen_image.hpp"

namespace glimtra {

// One initialised recognizer for one language.
class OcrEngine {
public:
    virtual ~OcrEngine() = default;
    // Reads opaque BGRA pixels; returns the recognized lines in reading order.
    virtual PlatformResult<std::vector<std::string>> recognize(
        const std::vector<std::uint8_t>& bgra, std::uint32_t width, std::uint32_t height) = 0;
};

// The recognizers installed on this machine.
class OcrPlatform {
public:
    virtual ~OcrPlatform() = default;
    virtual std::uint32_t max_image_dimension() const = 0;
    // Language tags such as "en" or "en-US", in the platform's order.
    virtual PlatformResult<std::vector<std::string>> available_languages() const = 0;
    // An engine for one of those tags; null when that language cannot be used.
    virtual std::unique_ptr<OcrEngine> try_create(const std::string& tag) const = 0;
};

struct RecognitionResult {
    std::string text;                              // lines joined with "\n", never blank
    std::optional<std::string> fallback_language;  // display name, when another language read it
};

// One recognition: the picture composited over white as opaque BGRA, the engine's lines joined
// with "\n".
PlatformResult<std::string> read_with_engine(OcrEngine& engine, const ScreenImage& image);

// Reads the picture, preferring the source language's recognizer; "ImageLarge", "OcrMissing",
// "NoText" or "Failed" when it cannot. A picture whose buffer is shorter than width * height * 4
// gives "Failed".
Result<RecognitionResult> recognize_text(const ScreenImage& image, std::string_view source,
                                         const OcrPlatform& platform);

}  // namespace glimtra
