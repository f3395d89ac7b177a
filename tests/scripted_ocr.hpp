#pragma once

// A recognizer whose answers the test writes beforehand, for the tests of recognition and of the
// App's screen jobs.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "main/screen/recognition.hpp"

namespace glimtra::testing_ocr {

using Reply = PlatformResult<EngineReading>;

// One recognition as the scripted engines saw it.
struct Call {
    std::string tag;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> first_pixel;
    ReadingControl control;
    bool cancelled = false;  // the cancel flag as the engine saw it: the flag itself may be gone since
};

// Answers from its queue of replies, then with `otherwise`; records every call.
class ScriptedEngine : public OcrEngine {
public:
    ScriptedEngine(std::string tag, std::vector<Reply>* replies, const Reply* otherwise, std::vector<Call>* calls)
        : tag_(std::move(tag)), replies_(replies), otherwise_(otherwise), calls_(calls) {}

    Reply recognize(const std::vector<std::uint8_t>& bgra, std::uint32_t width, std::uint32_t height,
                    const ReadingControl& control) override {
        calls_->push_back({tag_, width, height, {bgra.begin(), bgra.begin() + 4}, control,
                           control.cancel != nullptr && control.cancel->load()});
        if (replies_->empty()) return *otherwise_;
        Reply reply = replies_->front();
        replies_->erase(replies_->begin());
        return reply;
    }

private:
    std::string tag_;
    std::vector<Reply>* replies_;
    const Reply* otherwise_;
    std::vector<Call>* calls_;
};

// Languages in a fixed order; each tag answers from its own queue of replies, then with
// `otherwise` (no lines unless set).
class ScriptedPlatform : public OcrPlatform {
public:
    std::uint32_t max_dimension = 10000;
    PlatformResult<std::vector<std::string>> tags = std::vector<std::string>{};
    std::vector<std::string> unusable;  // try_create gives null for these
    mutable std::map<std::string, std::vector<Reply>> replies;
    Reply otherwise = EngineReading{};
    mutable std::vector<Call> calls;
    mutable std::vector<std::string> created;

    std::uint32_t max_image_dimension() const override { return max_dimension; }
    PlatformResult<std::vector<std::string>> available_languages() const override { return tags; }
    std::unique_ptr<OcrEngine> try_create(const std::string& tag) const override {
        created.push_back(tag);
        for (const auto& u : unusable) {
            if (u == tag) return nullptr;
        }
        return std::make_unique<ScriptedEngine>(tag, &replies[tag], &otherwise, &calls);
    }

    std::string language_package(std::string_view code) const override { return "pkg-" + std::string(code); }
    std::string data_location() const override { return "/data"; }

    std::vector<std::string> call_tags() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.tag);
        return out;
    }
};

}  // namespace glimtra::testing_ocr
