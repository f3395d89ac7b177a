// The reader's accuracy on a fixed set of chat pictures drawn by bench/chat_pictures.sh (hard
// styles among them, and light letters that the likelier polarity does not show) and on
// pictures without text, read by the real Tesseract engine. A change that breaks reading fails
// here; the full measurements are in bench/README.md.
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "character_errors.hpp"
#include "main/screen/recognition.hpp"
#include "platform/recognition/tesseract_ocr.hpp"

namespace glimtra {
namespace {

namespace fs = std::filesystem;

using character_errors::edit_distance;
using character_errors::normalised;

ScreenImage load(const fs::path& path) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* data = stbi_load(path.string().c_str(), &width, &height, &channels, 4);
    if (data == nullptr) return {};
    ScreenImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                      {data, data + static_cast<std::size_t>(width) * height * 4}};
    stbi_image_free(data);
    return image;
}

// Measured 2026-12 on these pictures: see bench/README.md. The ceilings leave room for small
// changes in Tesseract's answers, not for a broken preparation.
constexpr double MAX_ERROR_RATE = 0.06;
constexpr double GARBAGE_ERROR_RATE = 0.3;  // a reading this wrong is no use to anyone

TEST(ReadingAccuracy, ChatPicturesReadWellAndBlankOnesGiveNoText) {
    const TesseractPlatform platform("/usr/share/tesseract-ocr/5/tessdata");
    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(GLIMTRA_CHAT_FIXTURES)) {
        if (entry.path().extension() == ".png" || entry.path().extension() == ".jpg") pictures.push_back(entry.path());
    }
    std::sort(pictures.begin(), pictures.end());
    ASSERT_GE(pictures.size(), 15u);
    std::size_t characters = 0, errors = 0, garbage = 0;
    for (const auto& picture : pictures) {
        const std::string name = picture.stem().string();
        const std::u32string truth = character_errors::true_text(picture);
        const ScreenImage image = load(picture);
        ASSERT_GT(image.width, 0u) << name;
        const auto result = recognize_text(image, name.substr(0, name.find('-')), platform);
        const auto* read = std::get_if<RecognitionResult>(&result);
        if (truth.empty()) {
            EXPECT_EQ(std::get_if<Message>(&result) ? std::string(std::get<Message>(result).key.name()) : read->text, "NoText") << name;
            continue;
        }
        const std::size_t wrong = edit_distance(truth, read ? normalised(read->text) : std::u32string());
        characters += truth.size();
        errors += wrong;
        if (static_cast<double>(wrong) > GARBAGE_ERROR_RATE * static_cast<double>(truth.size())) {
            ++garbage;
            ADD_FAILURE() << name << " read as \"" << (read ? read->text : std::string(std::get<Message>(result).key.name())) << "\"";
        }
    }
    const double rate = static_cast<double>(errors) / static_cast<double>(characters);
    EXPECT_LE(rate, MAX_ERROR_RATE);
    EXPECT_EQ(garbage, 0u);
    RecordProperty("error_rate_per_mille", static_cast<int>(rate * 1000));
}

}  // namespace
}  // namespace glimtra
