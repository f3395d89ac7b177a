// The reader's accuracy on a fixed set of chat pictures drawn by bench/chat_pictures.sh (hard
// styles among them) and on pictures without text, read by the real Tesseract engine. A change
// that breaks reading fails here; the full measurements are in bench/README.md.
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "main/screen/recognition.hpp"
#include "main/text/unicode_text.hpp"
#include "platform/tesseract_ocr.hpp"

namespace glimtra {
namespace {

namespace fs = std::filesystem;

// Code points, with runs of line breaks taken as one and outer line breaks and spaces trimmed.
std::u32string normalised(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        i += c.length;
        const char32_t v = c.value.value_or(U'\uFFFD');
        if (v == U'\r' || v == U'\f' || (v == U'\n' && (out.empty() || out.back() == U'\n'))) continue;
        out.push_back(v);
    }
    while (!out.empty() && (out.back() == U'\n' || out.back() == U' ')) out.pop_back();
    return out;
}

std::size_t edit_distance(const std::u32string& a, const std::u32string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

ScreenImage load(const fs::path& path) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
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
        std::ifstream truth_file(fs::path(picture).replace_extension(".txt"), std::ios::binary);
        std::stringstream truth_text;
        truth_text << truth_file.rdbuf();
        const std::u32string truth = normalised(truth_text.str());
        const ScreenImage image = load(picture);
        ASSERT_GT(image.width, 0u) << name;
        const auto result = recognize_text(image, name.substr(0, name.find('-')), platform);
        const auto* read = std::get_if<RecognitionResult>(&result);
        if (truth.empty()) {
            EXPECT_EQ(std::get_if<Failure>(&result) ? std::get<Failure>(result).key : read->text, "NoText") << name;
            continue;
        }
        const std::size_t wrong = edit_distance(truth, read ? normalised(read->text) : std::u32string());
        characters += truth.size();
        errors += wrong;
        if (static_cast<double>(wrong) > GARBAGE_ERROR_RATE * static_cast<double>(truth.size())) {
            ++garbage;
            ADD_FAILURE() << name << " read as \"" << (read ? read->text : std::get<Failure>(result).key) << "\"";
        }
    }
    const double rate = static_cast<double>(errors) / static_cast<double>(characters);
    EXPECT_LE(rate, MAX_ERROR_RATE);
    EXPECT_EQ(garbage, 0u);
    RecordProperty("error_rate_per_mille", static_cast<int>(rate * 1000));
}

}  // namespace
}  // namespace glimtra
