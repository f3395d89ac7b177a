#pragma once

#include <atomic>
#include <chrono>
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

// How long a whole recognition may take before it gives up. A screenful of chat reads in a
// few seconds; a picture of noise could keep Tesseract busy for minutes.
inline constexpr std::chrono::milliseconds READING_TIME_LIMIT{15000};

// How to read one picture. The reading ends early at `deadline`, or as soon as another thread
// sets `*cancel`.
struct ReadingControl {
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    const std::atomic<bool>* cancel = nullptr;
};

// Where a line of a reading lies in the picture read (its pixels; right and bottom exclusive),
// and whether the engine is sure of it: a line it is unsure of is mostly a border, a pattern of
// the ground or a glyph it could not make out ("x——", "a a EZ").
struct LineShape {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool sure = true;

    friend bool operator==(const LineShape&, const LineShape&) = default;
};

// What one reading gave.
struct EngineReading {
    std::vector<std::string> lines;  // in reading order
    bool stopped = false;            // cut short by the deadline or the cancel flag; no lines
    // How sure an engine that checks its own readings is of them (0 to 100); absent from others.
    // No lines with a confidence is that engine's finding that the picture holds no text: the
    // prepared variants are not read with it.
    std::optional<float> confidence{};
    std::vector<LineShape> shapes{};  // one for each line, from an engine that tells; else none
};

// One initialised recognizer for one language.
class OcrEngine {
public:
    virtual ~OcrEngine() = default;
    // Reads opaque BGRA pixels.
    virtual PlatformResult<EngineReading> recognize(const std::vector<std::uint8_t>& bgra, std::uint32_t width,
                                                    std::uint32_t height, const ReadingControl& control) = 0;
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
    // What the user installs to read a catalogue language ("tesseract-ocr-ita"), and where the
    // recognizers are looked for; both are shown when a language is missing.
    virtual std::string language_package(std::string_view /*code*/) const { return {}; }
    virtual std::string data_location() const { return {}; }
};

struct RecognitionResult {
    std::string text;                              // lines joined with "\n", never blank
    std::optional<std::string> fallback_language;  // display name, when another language read it
    std::string source_package{};                  // then: what holds the source language's data
    // One for each line of `text` when the engine told where its lines lie; else none.
    std::vector<LineShape> shapes{};
};

struct ReadText {
    std::string text;
    std::optional<float> confidence{};  // the engine's, when it gives one
    std::vector<LineShape> shapes{};    // one for each line of `text`, when the engine gives them
};
// nullopt when the reading was stopped.
using EngineText = std::optional<ReadText>;

// One recognition: the picture composited over white as opaque BGRA, the engine's lines joined
// with "\n".
PlatformResult<EngineText> read_with_engine(OcrEngine& engine, const ScreenImage& image,
                                            const ReadingControl& control = {});

// Reads the picture, preferring the source language's recognizer; "ImageLarge", "OcrMissing"
// (the language's name, its package, the data location: also when that location cannot be read),
// "NoText" or "Failed" when it cannot. A picture whose buffer is shorter than width * height * 4
// gives "Failed". The reading stops once `time_limit` has passed (the best text found by then,
// or "NoText"), or when another thread sets `*cancel` ("Changed": the job's request is gone).
Result<RecognitionResult> recognize_text(const ScreenImage& image, std::string_view source,
                                         const OcrPlatform& platform, const std::atomic<bool>* cancel = nullptr,
                                         std::chrono::milliseconds time_limit = READING_TIME_LIMIT);

}  // namespace glimtra
