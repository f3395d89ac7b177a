#pragma once

// How the Tesseract engine turns a screen capture into the picture it reads, and which of its
// words it keeps. Pure pixel and text work, without Tesseract, so each step can be tested alone.

#include <cstdint>
#include <string>
#include <vector>

namespace glimtra::recipe {

struct GreyImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // one byte a pixel, rows top to bottom
};

// Pictures whose lightest and darkest pixels differ by less than this hold no text.
inline constexpr int MIN_CONTRAST = 24;
// Pictures are enlarged twice over only while the result keeps within this side.
inline constexpr std::uint32_t MAX_ENLARGED_SIDE = 5000;
// Side of the square the background is estimated over: wider than any stroke of chat text.
inline constexpr std::uint32_t BACKGROUND_WINDOW = 7;

// Grey by luma (299, 587, 114 per 1000) of opaque BGRA pixels.
GreyImage grey_from_bgra(const std::uint8_t* bgra, std::uint32_t width, std::uint32_t height);

bool has_contrast(const GreyImage& image);

// Otsu's threshold: pixels above it form the bright class.
std::uint8_t otsu_threshold(const GreyImage& image);

// Text covers less of a capture than its ground does, so when the bright class is the smaller
// one the text is light on a darker ground.
bool is_light_on_dark(const GreyImage& image);

void invert(GreyImage& image);

// Twice the width and height, Catmull-Rom.
GreyImage enlarge_twice(const GreyImage& image);

// Dark strokes narrower than BACKGROUND_WINDOW kept as dark on white, everything broader (the
// ground, gradients, large shapes) flattened to white: the grey closing minus the picture,
// inverted (a black top-hat).
GreyImage flatten_background(const GreyImage& image);

struct RecognizedWord {
    std::string text;
    float confidence = 0;  // 0 to 100
    bool starts_line = false;
};

struct Reading {
    std::vector<std::string> lines;
    double confidence = 0;  // mean word confidence, weighted by the words' lengths; 0 with no words
};

// Fragments (words of one or two letters or digits) less sure than this are dropped, and so are
// words without any letter or digit: what Tesseract finds in pictures without text ("FY", "P|",
// "_") is short and unsure. Longer words are kept however unsure: on hard captures they are
// mostly right.
inline constexpr float WORD_CONFIDENCE_FLOOR = 30;

// The lines of the words kept, separated by single spaces; lines left without words are
// dropped. The confidence is that of all the words, kept or not.
Reading keep_confident_words(const std::vector<RecognizedWord>& words, float floor = WORD_CONFIDENCE_FLOOR);

}  // namespace glimtra::recipe
