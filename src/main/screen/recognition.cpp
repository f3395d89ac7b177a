#include "main/screen/recognition.hpp"

#include <algorithm>
#include <utility>

#include "main/screen/image_preparation.hpp"
#include "main/text/catalogue.hpp"
#include "main/text/unicode_text.hpp"

namespace glimtra {

namespace {

struct EngineCandidate {
    std::string_view code;  // one of the catalogue's codes
    std::unique_ptr<OcrEngine> engine;
};

struct Best {
    std::string text;
    std::string_view code;
    std::optional<float> confidence;
    std::vector<LineShape> shapes;
};

// Whether a new text beats the best so far: by the engines' own confidence when both readings
// carry one (it tells junk from text far better than counting words does), else by plausibility.
bool better(const std::string& text, std::optional<float> confidence, const Best& best) {
    if (confidence && best.confidence) return *confidence > *best.confidence;
    return score_text(text) > score_text(best.text);
}

// The catalogue code of a language tag's primary part, or empty when it names none.
std::string_view catalogue_code(std::string_view tag) {
    const std::string_view primary = tag.substr(0, tag.find('-'));
    if (primary.size() != 2) return {};
    for (const auto& language : LANGUAGES) {
        if (language.code == primary) return language.code;
    }
    return {};
}

int order_key(std::string_view code, std::string_view source) {
    if (code == source) return 0;
    if (code == "en") return 1;
    return 2;
}

// Reads `image` with every candidate in order; keeps the better text in `best`. "Failed" with the
// engine's words when one fails; false when a reading was stopped. With `undecided`, the
// candidates that read nothing without judging their reading (no confidence) are listed there.
Result<bool> read_all(const std::vector<const EngineCandidate*>& candidates, const ScreenImage& image,
                      const ReadingControl& control, std::optional<Best>& best,
                      std::vector<const EngineCandidate*>* undecided = nullptr, bool keep_shapes = true) {
    for (const EngineCandidate* candidate : candidates) {
        auto read = read_with_engine(*candidate->engine, image, control);
        if (auto* error = std::get_if<PlatformError>(&read)) return failed(std::move(error->detail));
        auto& reading = std::get<EngineText>(read);
        if (!reading) return false;
        if (is_blank(reading->text)) {
            if (undecided && !reading->confidence) undecided->push_back(candidate);
            continue;
        }
        if (!best || better(reading->text, reading->confidence, *best)) {
            if (!keep_shapes) reading->shapes.clear();
            best = Best{std::move(reading->text), candidate->code, reading->confidence, std::move(reading->shapes)};
        }
    }
    return true;
}

}  // namespace

PlatformResult<EngineText> read_with_engine(OcrEngine& engine, const ScreenImage& image,
                                            const ReadingControl& control) {
    const std::vector<std::uint8_t> bgra = to_engine_pixels(image.pixels);
    auto reading = engine.recognize(bgra, image.width, image.height, control);
    if (auto* error = std::get_if<PlatformError>(&reading)) return std::move(*error);
    const auto& read = std::get<EngineReading>(reading);
    if (read.stopped) return EngineText{};
    std::string text;
    bool first = true;
    std::vector<LineShape> shapes;
    const bool shaped = read.shapes.size() == read.lines.size();
    for (std::size_t i = 0; i < read.lines.size(); ++i) {
        if (!first) text += '\n';
        text += read.lines[i];
        first = false;
        // Shapes go with the text's non-blank lines, the ones a chat is made of.
        if (shaped && !is_blank(read.lines[i])) shapes.push_back(read.shapes[i]);
    }
    return EngineText{{std::move(text), read.confidence, std::move(shapes)}};
}

Result<RecognitionResult> recognize_text(const ScreenImage& image, std::string_view source,
                                         const OcrPlatform& platform, const std::atomic<bool>* cancel,
                                         std::chrono::milliseconds time_limit) {
    const ReadingControl control{std::chrono::steady_clock::now() + time_limit, cancel};
    const std::uint32_t max_dimension = platform.max_image_dimension();
    if (image.width == 0 || image.height == 0 || std::max(image.width, image.height) > max_dimension) {
        return Message{"ImageLarge", {}};
    }
    if (!holds_pixels(image.pixels.size(), image.width, image.height)) {
        return failed("The picture holds fewer pixels than its size says.");
    }

    const Message missing{"OcrMissing",
                          {std::string(display_name(source)), platform.language_package(source), platform.data_location()}};
    auto languages = platform.available_languages();
    if (std::holds_alternative<PlatformError>(languages)) return missing;

    // Candidates in order: the source language, English, the rest as the platform lists them.
    // The source language's engine reads alone, so once it is made no other is (an engine may
    // take a good part of a second to make).
    std::vector<std::pair<std::string_view, const std::string*>> tags;
    for (const auto& tag : std::get<std::vector<std::string>>(languages)) {
        const std::string_view code = catalogue_code(tag);
        if (!code.empty()) tags.emplace_back(code, &tag);
    }
    std::stable_sort(tags.begin(), tags.end(), [source](const auto& a, const auto& b) {
        return order_key(a.first, source) < order_key(b.first, source);
    });
    std::vector<EngineCandidate> candidates;
    for (const auto& [code, tag] : tags) {
        auto engine = platform.try_create(*tag);
        if (!engine) continue;
        candidates.push_back({code, std::move(engine)});
        if (code == source) break;
    }
    if (candidates.empty()) return missing;

    std::vector<const EngineCandidate*> all;
    for (const auto& candidate : candidates) all.push_back(&candidate);
    std::optional<Best> best;
    // An engine that judges its own readings (it gives a confidence) has already tried its own
    // preparations of the picture, enlarged and in either polarity, when it reads nothing: the
    // prepared variants would only cost it up to four more readings, of junk on a textless
    // picture. The variants are read by the engines that cannot tell.
    std::vector<const EngineCandidate*> undecided;
    auto read = read_all(all, image, control, best, &undecided);
    const auto going = [&read] { return std::get_if<bool>(&read) != nullptr && std::get<bool>(read); };
    if (!best && !undecided.empty()) {
        for (const auto& threshold : PREPARATION_VARIANTS) {
            if (!going()) break;
            const ScreenImage prepared = prepare_variant(image, max_dimension, threshold);
            // The variants are scaled and bordered: where their lines lie says nothing of the picture.
            read = read_all(undecided, prepared, control, best, nullptr, false);
        }
    }
    if (is_failure(read)) return std::get<Message>(std::move(read));
    if (cancel != nullptr && cancel->load()) return Message{"Changed", {}};
    if (!best) return Message{"NoText", {}};

    RecognitionResult result{std::move(best->text), std::nullopt, {}, std::move(best->shapes)};
    if (best->code != source) {
        result.fallback_language = std::string(display_name(best->code));
        result.source_package = platform.language_package(source);
    }
    return result;
}

}  // namespace glimtra
