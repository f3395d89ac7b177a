// Reads pictures with the engine's candidate preparations and with other preparations and
// Tesseract settings, and prints for each reading the mean word confidence, the character error
// rate against the true text beside the picture, the time and the text: to see what reads which
// kind of picture. The totals per way of reading end the output.
//
//   glimtra-glyph-probe PICTURE...
//
// PROBE_ONLY=NAME,NAME reads only the named ways; PROBE_DUMP=FOLDER writes each prepared picture
// there (enlarged to about 800 pixels wide, nearest neighbour, for looking at).
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "character_errors.hpp"
#include "platform/recognition/reading_recipe.hpp"

namespace {

using namespace glimtra;
using namespace glimtra::recipe;

// A grey image through one of Leptonica's 8-bit operations.
GreyImage via_pix(const GreyImage& image, const std::function<PIX*(PIX*)>& operation) {
    PIX* pix = pixCreate(static_cast<l_int32>(image.width), static_cast<l_int32>(image.height), 8);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            pixSetPixel(pix, static_cast<l_int32>(x), static_cast<l_int32>(y), image.pixels[y * image.width + x]);
        }
    }
    // The operation must return a new PIX, not its argument: both are destroyed below. The
    // result's size is read from it, since the operation may scale.
    PIX* out = operation(pix);
    GreyImage result{static_cast<std::uint32_t>(pixGetWidth(out)), static_cast<std::uint32_t>(pixGetHeight(out)), {}};
    result.pixels.resize(std::size_t{result.width} * result.height);
    for (std::uint32_t y = 0; y < result.height; ++y) {
        for (std::uint32_t x = 0; x < result.width; ++x) {
            l_uint32 v = 0;
            pixGetPixel(out, static_cast<l_int32>(x), static_cast<l_int32>(y), &v);
            result.pixels[y * result.width + x] = static_cast<std::uint8_t>(v);
        }
    }
    pixDestroy(&pix);
    pixDestroy(&out);
    return result;
}

// Each source pixel becomes a factor x factor block: with factor 3, columns 0 to 2 come from
// source column 0 and columns 3 to 5 from column 1. The factor must be at least 1.
GreyImage nearest(const GreyImage& image, std::uint32_t factor) {
    GreyImage out{image.width * factor, image.height * factor, {}};
    out.pixels.resize(std::size_t{out.width} * out.height);
    for (std::uint32_t y = 0; y < out.height; ++y) {
        for (std::uint32_t x = 0; x < out.width; ++x) out.pixels[y * out.width + x] = image.pixels[(y / factor) * image.width + x / factor];
    }
    return out;
}

// Scale2x (EPX): twice the size, the diagonal steps of flat-coloured pixel art rounded.
GreyImage epx(const GreyImage& in) {
    // Signed, so that x - 1 at the left edge is -1 and can be clamped instead of wrapping round.
    const std::int64_t w = in.width, h = in.height;
    GreyImage out{in.width * 2, in.height * 2, std::vector<std::uint8_t>(in.pixels.size() * 4)};
    // A neighbour beyond the edge repeats the edge pixel.
    const auto at = [&](std::int64_t x, std::int64_t y) {
        return in.pixels[static_cast<std::size_t>(std::clamp<std::int64_t>(y, 0, h - 1) * w + std::clamp<std::int64_t>(x, 0, w - 1))];
    };
    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            const std::uint8_t p = at(x, y), up = at(x, y - 1), right = at(x + 1, y), left = at(x - 1, y), down = at(x, y + 1);
            // Corners in the order top left, top right, bottom left, bottom right. A corner takes
            // its two neighbours' value only when they are exactly equal and each differs from the
            // neighbour opposite it. With p, right and down 255 and up and left 0, only the top
            // left corner becomes 0. Where no neighbours match, the pixel is simply doubled.
            const std::uint8_t corner[4] = {
                left == up && left != down && up != right ? up : p, up == right && up != left && right != down ? right : p,
                down == left && down != right && left != up ? left : p, right == down && right != up && down != left ? down : p};
            // k / 2 picks the output row and k % 2 the column: in a picture 10 wide, x 3, y 1 and
            // k 2 give 3 * 20 + 6 = 66.
            for (int k = 0; k < 4; ++k) out.pixels[static_cast<std::size_t>((2 * y + k / 2) * 2 * w + 2 * x + k % 2)] = corner[k];
        }
    }
    return out;
}

// The threshold level itself counts as dark and goes to 0.
GreyImage binarised(GreyImage image) {
    const std::uint8_t t = otsu_threshold(image);
    for (auto& v : image.pixels) v = v <= t ? 0 : 255;
    return image;
}

GreyImage darkened(GreyImage image) {
    // Black and white stay as they are and the greys between sink: 128 becomes 128 * 128 / 255 =
    // 64. The product is computed as int, so it doesn't overflow the byte.
    for (auto& v : image.pixels) v = static_cast<std::uint8_t>(v * v / 255);
    return image;
}

// The likelier polarity made dark on light and clipped to the ground, at the capture's size.
GreyImage clipped(GreyImage grey) {
    if (is_light_on_dark(grey)) invert(grey);
    clip_to_ground(grey);
    return grey;
}

// Goes through the engine's own prepared_picture, so these ways follow any change to it. The
// polarity is decided here from the untouched grey; the flags tell the candidates apart.
GreyImage candidate(const GreyImage& grey, bool fill, bool darkest, bool soften) {
    return prepared_picture(grey, Preparation{.invert = is_light_on_dark(grey), .fill = fill, .darkest = darkest, .soften = soften});
}

// Averages over a square of 2 * radius + 1 pixels a side: radius 1 is 3 x 3, radius 2 is 5 x 5.
GreyImage box(const GreyImage& image, int radius) {
    return via_pix(image, [radius](PIX* p) { return pixBlockconvGray(p, nullptr, radius, radius); });
}

// One row of the comparison: how the picture is prepared and how Tesseract is set for it. Nothing
// checks scale against what prepare really does, so the two must be kept in step by hand.
struct Way {
    std::string name;
    std::function<GreyImage(const GreyImage&)> prepare;  // from the capture's grey
    int scale;                                          // of the prepared picture, for its resolution
    std::map<std::string, std::string> variables = {};
    tesseract::PageSegMode segmentation = tesseract::PSM_SINGLE_BLOCK;
    int resolution = 0;  // 0: 96 per inch times the scale
};

// The name is the key of the totals, the word PROBE_ONLY matches and part of the dump's file name.
// It must therefore be unique and hold neither a comma nor a slash.
std::vector<Way> ways() {
    const auto a = [](const GreyImage& g) { return candidate(g, false, false, false); };
    // The lambdas that use a capture it by copy, as they outlive this call. In "A thickened" the
    // grey erosion takes the darkest value of each 3 x 3 square, which widens dark strokes by a
    // pixel on each side.
    return {
        {"A", a, 2},
        {"B", [](const GreyImage& g) { return candidate(g, true, false, false); }, 2},
        {"D", [](const GreyImage& g) { return candidate(g, false, true, false); }, 2},
        {"E", [](const GreyImage& g) { return candidate(g, false, false, true); }, 2},
        {"1x", clipped, 1},
        {"4x", [](const GreyImage& g) { return enlarge_twice(enlarge_twice(clipped(g))); }, 4},
        {"3x linear", [](const GreyImage& g) { return via_pix(clipped(g), [](PIX* p) { return pixScaleGrayLI(p, 3, 3); }); }, 3},
        {"2x nearest", [](const GreyImage& g) { return nearest(clipped(g), 2); }, 2},
        {"3x nearest", [](const GreyImage& g) { return nearest(clipped(g), 3); }, 3},
        {"softened 2x", [](const GreyImage& g) { return enlarge_twice(box(clipped(g), 1)); }, 2},
        {"4x softened", [](const GreyImage& g) { return box(enlarge_twice(enlarge_twice(clipped(g))), 2); }, 4},
        {"B softened", [](const GreyImage& g) { return candidate(g, true, false, true); }, 2},
        {"A binarised", [=](const GreyImage& g) { return binarised(a(g)); }, 2},
        {"A thickened", [=](const GreyImage& g) { return via_pix(a(g), [](PIX* p) { return pixErodeGray(p, 3, 3); }); }, 2},
        {"A darkened", [=](const GreyImage& g) { return darkened(a(g)); }, 2},
        {"epx", [](const GreyImage& g) { return epx(clipped(g)); }, 2},
        {"epx softened", [](const GreyImage& g) { return box(epx(clipped(g)), 1); }, 2},
        {"A 300 dpi", a, 2, {}, tesseract::PSM_SINGLE_BLOCK, 300},
        {"A psm 4", a, 2, {}, tesseract::PSM_SINGLE_COLUMN},
        {"A psm 11", a, 2, {}, tesseract::PSM_SPARSE_TEXT},
        {"A spaces", a, 2, {{"preserve_interword_spaces", "1"}}},
        {"A min xheight", a, 2, {{"textord_min_xheight", "4"}}},
        {"A heavy noise", a, 2, {{"textord_heavy_nr", "1"}}},
    };
}

struct Reading {
    std::string text;
    // The mean over all words found, including those left out of the text.
    float confidence = 0;
};

Reading read_with(tesseract::TessBaseAPI& api, const GreyImage& picture, int resolution) {
    // Drops what the engine learned from earlier readings, so that a result doesn't depend on
    // which ways ran before it.
    api.ClearAdaptiveClassifier();
    api.SetImage(picture.pixels.data(), static_cast<int>(picture.width), static_cast<int>(picture.height), 1,
                 static_cast<int>(picture.width));
    // Has to follow SetImage, which starts a new picture.
    api.SetSourceResolution(resolution);
    api.Recognize(nullptr);
    std::vector<RecognizedWord> words;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    // The do loop below reads a word before it tests for the next, so an empty page must be kept
    // out here.
    if (it && !it->Empty(tesseract::RIL_WORD)) {
        do {
            // Tesseract hands over an array that the caller must delete, hence the array form of
            // unique_ptr.
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
            words.push_back({text ? std::string(text.get()) : std::string(), it->Confidence(tesseract::RIL_WORD),
                             it->IsAtBeginningOf(tesseract::RIL_TEXTLINE), it->WordIsFromDictionary() || it->WordIsNumeric()});
        } while (it->Next(tesseract::RIL_WORD));
    }
    // The iterator points into the engine's results, so it goes before Clear frees them.
    it.reset();
    api.Clear();
    Reading reading{{}, mean_confidence(words)};
    for (const auto& line : keep_confident_words(words, api.IsValidWord("I") != 0)) {
        reading.text += (reading.text.empty() ? "" : "\n") + line;
    }
    return reading;
}

}  // namespace

// Reads each picture in every selected way with one engine per language, printing as it goes and
// summing per way for the end. The capture's grey is never altered, so each way starts from the
// same pixels. A picture that can't be loaded or whose language is unknown is skipped with a
// message.
int main(int argc, char** argv) {
    const char* only = std::getenv("PROBE_ONLY");
    const char* dump = std::getenv("PROBE_DUMP");
    const auto& languages = character_errors::TESSERACT_NAMES;
    std::map<std::string, std::unique_ptr<tesseract::TessBaseAPI>> engines;
    std::map<std::string, double> errors, confidences;
    double characters = 0;
    int pictures = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path picture = argv[i];
        const std::string name = picture.stem().string();
        // The language code is the name up to its first dash: de-menu-1 gives de. A name without a
        // dash is looked up whole.
        const auto language = languages.find(name.substr(0, name.find('-')));
        int w = 0, h = 0, channels = 0;
        std::unique_ptr<stbi_uc, void (*)(void*)> data(stbi_load(picture.c_str(), &w, &h, &channels, 4), stbi_image_free);
        if (!data || language == languages.end()) {
            std::cerr << "skipping " << picture << "\n";
            continue;
        }
        GreyImage grey{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), {}};
        for (std::size_t p = 0; p < std::size_t{grey.width} * grey.height; ++p) {
            grey.pixels.push_back(luma(data.get()[p * 4], data.get()[p * 4 + 1], data.get()[p * 4 + 2]));
        }
        // A language seen for the first time gets an empty entry here, which is filled below and
        // kept for later pictures. Loading the model thus stays outside the timed part.
        auto& api = engines[language->second];
        if (!api) {
            api = std::make_unique<tesseract::TessBaseAPI>();
            api->SetVariable("debug_file", "/dev/null");
            if (api->Init(nullptr, language->second.c_str(), tesseract::OEM_DEFAULT) != 0) return 1;
            api->SetVariable("tessedit_do_invert", "0");  // as the engine reads
        }
        const auto truth = character_errors::true_text(picture);
        // The error rate divides by the true text's length, so pictures without text are left out
        // of the counts too.
        if (truth.empty()) continue;
        characters += static_cast<double>(truth.size());
        ++pictures;
        // A copy in dark on light, only for the figures in the heading; the ways below get the
        // untouched grey.
        GreyImage chosen = grey;
        if (is_light_on_dark(chosen)) invert(chosen);
        std::printf("== %s (%d x %d), enclosed share %.2f, ground spread %.1f, few greys %s\n", name.c_str(), w, h,
                    fill_outlined(chosen).enclosed_share, ground_spread(chosen), few_greys(grey) ? "yes" : "no");
        for (const Way& way : ways()) {
            // Commas round both sides make the match exact: PROBE_ONLY=A becomes ",A," and doesn't
            // select "A darkened".
            if (only && (std::string(",") + only + ",").find("," + way.name + ",") == std::string::npos) continue;
            // The engine is shared by all ways, so the old values are kept here and put back after
            // the reading; otherwise one way's settings would leak into the next. The segmentation
            // mode needs no such care, being set for every way.
            std::map<std::string, std::string> before;
            for (const auto& [variable, value] : way.variables) {
                api->GetVariableAsString(variable.c_str(), &before[variable]);
                api->SetVariable(variable.c_str(), value.c_str());
            }
            api->SetPageSegMode(way.segmentation);
            const GreyImage prepared = way.prepare(grey);
            if (dump) {
                // The inner max avoids dividing by zero and the outer one keeps the factor at 1 or
                // more: a width of 300 is doubled to 600, a width of 1000 stays.
                const GreyImage big = nearest(prepared, std::max<std::uint32_t>(1, 800 / std::max<std::uint32_t>(1, prepared.width)));
                const std::string file = std::string(dump) + "/" + name + "-" + way.name + ".png";
                stbi_write_png(file.c_str(), static_cast<int>(big.width), static_cast<int>(big.height), 1, big.pixels.data(),
                               static_cast<int>(big.width));
            }
            // Started after the preparation and the dump, so the time covers the reading alone.
            const auto start = std::chrono::steady_clock::now();
            // A way at scale 2 is announced as 192 per inch, "A 300 dpi" as 300.
            const Reading reading = read_with(*api, prepared, way.resolution ? way.resolution : 96 * way.scale);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            for (const auto& [variable, value] : before) api->SetVariable(variable.c_str(), value.c_str());
            // Extra characters count as errors as well, so a reading much longer than the truth
            // can exceed 100 %.
            const auto wrong = static_cast<double>(character_errors::edit_distance(truth, character_errors::normalised(reading.text)));
            errors[way.name] += wrong;
            confidences[way.name] += reading.confidence;
            std::string flat = reading.text;
            // Keeps each reading on one line of output.
            std::replace(flat.begin(), flat.end(), '\n', '/');
            std::printf("  %-14s conf %5.1f  CER %5.1f%%  %5.0f ms  %s\n", way.name.c_str(), reading.confidence,
                        100.0 * wrong / static_cast<double>(truth.size()), ms, flat.c_str());
        }
    }
    std::printf("\n%d pictures, %.0f characters\n", pictures, characters);
    // Errors are pooled over all characters, so long texts weigh more: 10 errors in 100 characters
    // and none in 900 make 1 %, not 5 %. The confidence is averaged per picture instead. Ways come
    // out in name order, and with no picture read the loop has nothing to divide.
    for (const auto& [way, wrong] : errors) {
        std::printf("  %-14s CER %5.2f %%  mean confidence %5.1f\n", way.c_str(), 100.0 * wrong / characters,
                    confidences[way] / pictures);
    }
    return 0;
}
