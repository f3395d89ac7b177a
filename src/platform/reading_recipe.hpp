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

// Light letters drawn with a dark outline, seen as dark text on a light ground (as the polarity
// choice leaves them): the outlines form the dark class, and the letters are the light pixels
// they enclose, out of reach of the picture's edge (4-connected). The picture returned holds
// those letters black on white; `enclosed_share` is their count over the count of dark pixels:
// outlined letters fill a third or more of their outlines, the counters of plain dark letters
// and the gaps in shadowed ones a quarter or less.
struct OutlineFill {
    GreyImage picture;
    double enclosed_share = 0;
};
OutlineFill fill_outlined(const GreyImage& image);
inline constexpr double OUTLINED_SHARE = 0.3;

// The spread (standard deviation) of the greys of Otsu's bright class: about 10 for a plain
// panel, 14 to 18 for a scene seen through a dark panel (up to 19 with JPEG's ripples), 19.5 and
// more for a busy bright ground or a drop shadow.
double ground_spread(const GreyImage& image);
inline constexpr double BUSY_GROUND_SPREAD = 19.5;

// Dark text on a light ground: nothing lighter than the ground is text (a drop shadow, the sunlit
// half of a busy ground), so every pixel lighter than the median of Otsu's bright class is set
// to that median, and the result stretched so that the ground becomes white.
void clip_to_ground(GreyImage& image);

// What Tesseract reads, made from a capture's grey: dark text on a light ground (inverted when
// is_light_on_dark); outlined letters filled when their enclosed share is above OUTLINED_SHARE;
// clipped to the ground; enlarged twice while within MAX_ENLARGED_SIDE; and, on a busy ground
// (ground_spread at least BUSY_GROUND_SPREAD before the fill), with the ground flattened.
GreyImage reading_picture(GreyImage grey);

struct RecognizedWord {
    std::string text;
    float confidence = 0;  // 0 to 100
    bool starts_line = false;
};

// Fragments (words of one or two letters or digits) less sure than this are dropped, and so are
// words without any letter or digit: what Tesseract finds in pictures without text ("FY", "P|",
// "_") is short and unsure. Longer words are kept however unsure: on hard captures they are
// mostly right.
inline constexpr float WORD_CONFIDENCE_FLOOR = 30;

// The lines of the words kept, separated by single spaces; lines left without words are
// dropped.
std::vector<std::string> keep_confident_words(const std::vector<RecognizedWord>& words, float floor = WORD_CONFIDENCE_FLOOR);

}  // namespace glimtra::recipe
