#pragma once

// How the Tesseract engine turns a screen capture into the picture it reads, and which of its
// words it keeps. Pure pixel and text work, without Tesseract, so each step can be tested alone.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/screen/pixel_toolkit.hpp"

namespace glimtra::recipe {

using glimtra::GreyImage;

// The numbers the reader is tuned by. The bench tools take changes to them from the environment
// (GLIMTRA_READER_TUNING="confidence_gate=80,line_edge=50", see set_tuning) without a rebuild.
struct ReaderTuning {
    // Pictures whose lightest and darkest pixels differ by less than this hold no text, and
    // neighbours differing by this much make an edge.
    int min_contrast = 24;
    // Pictures are enlarged twice over only while the result keeps within this side.
    std::uint32_t max_enlarged_side = 5000;

    // Tesseract's readings at 95 and above are almost all right, those below 60 almost all
    // wrong. A reading this sure is taken without trying another preparation:
    float confidence_gate = 75;
    // below this the reading is junk (the picture holds no text):
    float confidence_floor = 45;
    // a later preparation replaces the best reading only when this much surer.
    float confidence_margin = 10;
    // Fragments (one or two letters or digits) less sure than this are dropped unless known.
    float word_confidence_floor = 30;

    // Outlined letters fill this share of their outlines or more (see fill_outlined).
    double outlined_share = 0.3;
    // A bright class spread this much (see ground_spread) is a busy ground.
    double busy_ground_spread = 19.5;
    // A capture is drawn in few greys when at most `max_rare_share` of its pixels are in greys
    // that each cover under 1 in `rare_grey` of it (see few_greys).
    std::size_t rare_grey = 200;
    double max_rare_share = 0.02;

    // Tesseract's page layout cannot be stopped once started, and its time grows faster than
    // the picture's area on noise (a 3200 x 2400 prepared noise picture took 29 s, 1600 x 1200
    // 1.6 s): it looks at pictures of at most this many pixels, larger ones reduced.
    std::size_t max_layout_pixels = 2'100'000;

    // The lines' grounds (see line_grounds): neighbours differing by `line_edge` in the sum of
    // their channels make an edge; a pixel `ground_distance_black` away from its line's ground
    // (Euclidean, in RGB) is black, nearer ones lighter; a line's ground is flat when
    // `flat_ground_share` of its pixels lie within `ground_near` of its colour; ink is hidden
    // when its share of the text's distance in colour exceeds its share in luma by
    // `hidden_ink_lead`; a flat line hides coloured ink from luma when `hidden_ink_share` of its
    // ink is hidden.
    int line_edge = 60;
    int ground_distance_black = 120;
    double flat_ground_share = 0.4;
    int ground_near = 24;
    double hidden_ink_lead = 0.1;
    double hidden_ink_share = 0.04;

    // An icon before a name (see icons_at_line_starts): a blob at least `icon_height_share` of its
    // line's height, as wide as high within `icon_aspect` either way, whose ink covers
    // `icon_solidity` of its box or more, followed by a gap of `icon_gap_share` of its height.
    // Measured (on the enlarged picture read): icons 1.0 wide for 1 high, solidity 0.57-0.99,
    // gap 0.32 and more; the first letters that pass the other tests, gaps of 0.21 at most
    // (a single-letter word's gap is wider, its strokes cover half its box or less).
    double icon_height_share = 0.5;
    double icon_aspect = 1.25;
    double icon_solidity = 0.6;
    double icon_gap_share = 0.25;
};

// Applies "name=value" assignments separated by commas; false (the tuning unchanged) when a name
// is unknown or a value not a number.
bool set_tuning(ReaderTuning& tuning, std::string_view assignments);

// Side of the square the background is estimated over: wider than any stroke of chat text.
inline constexpr std::uint32_t BACKGROUND_WINDOW = 7;

// Grey by luma (299, 587, 114 per 1000) of opaque BGRA pixels.
GreyImage grey_from_bgra(const std::uint8_t* bgra, std::uint32_t width, std::uint32_t height);

// A capture by its lines' own grounds. Chat bubbles put lines of both polarities in one picture,
// and a coloured name can be as bright as its panel, so that luma alone shows one kind of line or
// loses the name. Lines are the runs of rows holding an edge; each line's ground is the most
// common colour over the columns its edges span, and each pixel of its rows (and of the rows
// down to the next line) becomes its distance from that colour: text dark on white whatever its
// polarity and hue. Ink (pixels at least half the black distance from the ground) that is much
// further along the way from ground to text in colour than in luma (a smoothed edge is as far
// along both) is hidden from the luma: a threshold between text and ground puts it with the
// ground.
struct LineGrounds {
    GreyImage picture;            // dark text on white
    bool mixed_polarity = false;  // flat-grounded lines of both polarities
    bool hidden_colour = false;   // a flat-grounded line with ink that luma hides
};
LineGrounds line_grounds(const std::uint8_t* bgra, std::uint32_t width, std::uint32_t height,
                         const ReaderTuning& tuning = {});

bool has_contrast(const GreyImage& image, const ReaderTuning& tuning = {});
// Whether two neighbouring pixels somewhere differ by the minimum contrast: letters have such
// edges, a gradient has none however wide its range.
bool has_edges(const GreyImage& image, const ReaderTuning& tuning = {});

// Otsu's threshold: pixels above it form the bright class.
std::uint8_t otsu_threshold(const GreyImage& image);

// Dark text among lighter dark marks (a busy ground's patterns): Otsu's threshold within Otsu's
// dark class splits the darkest class off; every pixel lighter than the median of the rest of the
// dark class is set to that median and the result stretched, so that only the darkest class
// stays dark.
void keep_darkest_class(GreyImage& image);

// Text covers less of a capture than its ground does, so when the bright class is the smaller
// one the text is light on a darker ground.
bool is_light_on_dark(const GreyImage& image);

void invert(GreyImage& image);

// Twice the width and height, Catmull-Rom.
GreyImage enlarge_twice(const GreyImage& image);

// Dark strokes narrower than BACKGROUND_WINDOW kept as dark on white, everything broader (the
// ground, gradients, large shapes) flattened to white: the grey closing (Leptonica's) minus the
// picture, inverted (a black top-hat).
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

// The spread (standard deviation) of the greys of Otsu's bright class: about 10 for a plain
// panel, 14 to 18 for a scene seen through a dark panel (up to 19 with JPEG's ripples), 19.5 and
// more for a busy bright ground or a drop shadow.
double ground_spread(const GreyImage& image);

// Dark text on a light ground: nothing lighter than the ground is text (a drop shadow, the sunlit
// half of a busy ground), so every pixel lighter than the median of Otsu's bright class is set
// to that median, and the result stretched so that the ground becomes white.
void clip_to_ground(GreyImage& image);

// The picture softened: each pixel the mean of the 3 x 3 around it (Leptonica's block
// convolution). Glyphs drawn without smoothing have hard stair-stepped edges; softened after
// enlarging, they look more like text drawn by a smoothing rasteriser, and Tesseract reads some
// such pictures right only then.
GreyImage softened(const GreyImage& image);

// Whether the capture is drawn in a few flat greys: text drawn without smoothing on a flat panel
// has its pixels in a few greys, each covering many of them, while smoothed edges, JPEG and scenes
// put a tenth or more of the pixels in greys that each cover under 1 in `rare_grey` of the picture
// (measured: none at all for unsmoothed text on a panel, 0.10 to 0.40 for everything smoothed).
// Only such pictures have the hard edges that softening helps.
bool few_greys(const GreyImage& image, const ReaderTuning& tuning = {});

// One way to prepare a capture for reading. The reader's preparations are made by name below
// (the letters are the ones the benchmark's notes use); `light_on_dark` is the likelier polarity.
struct Preparation {
    bool invert = false;          // light text made dark on light
    bool fill = false;            // outlined letters filled
    bool enlarge = true;          // twice the size, while within the tuning's largest side
    bool darkest = false;         // only the darkest class kept, instead of clipping and flattening
    bool soften = false;          // softened last
    bool by_line_ground = false;  // made from the lines' grounds (LineGrounds) instead of luma

    bool operator==(const Preparation&) const = default;

    // A: the likelier polarity made dark on light, clipped to the ground.
    static Preparation likelier_polarity(bool light_on_dark) { return {.invert = light_on_dark}; }
    // A at the capture's size: the second layout look.
    static Preparation likelier_polarity_unenlarged(bool light_on_dark) {
        return {.invert = light_on_dark, .enlarge = false};
    }
    // B: A with outlined letters filled.
    static Preparation outlines_filled(bool light_on_dark) { return {.invert = light_on_dark, .fill = true}; }
    // C: the other polarity, only its darkest class kept.
    static Preparation other_polarity(bool light_on_dark) { return {.invert = !light_on_dark, .darkest = true}; }
    // D: the likelier polarity, only its darkest class kept.
    static Preparation darkest_class(bool light_on_dark) { return {.invert = light_on_dark, .darkest = true}; }
    // E: A softened.
    static Preparation softened_edges(bool light_on_dark) { return {.invert = light_on_dark, .soften = true}; }
    // G: each line by its distance from its own ground, strokes only.
    static Preparation by_line_grounds() { return {.by_line_ground = true}; }
};

// What Tesseract reads, made from a capture's grey (for G, the lines' grounds picture): for G the
// broad shapes flattened first; inverted and filled as `how` says; clipped to the ground (or,
// when `darkest`, reduced to the darkest class); enlarged twice when asked and within the
// tuning's largest side; and, on a busy ground (ground_spread at least the tuning's busy spread,
// measured before the fill) unless `darkest`, with the ground flattened; softened last when asked.
GreyImage prepared_picture(GreyImage grey, const Preparation& how, const ReaderTuning& tuning = {});

struct RecognizedWord {
    std::string text;
    float confidence = 0;  // 0 to 100
    bool starts_line = false;
    bool known = false;  // in the language's word list, or a number
    // Where the word lies in the capture's pixels (right and bottom exclusive).
    int left = 0, top = 0, right = 0, bottom = 0;
    // A low thin stroke joins it to the word before: an underscore that Tesseract did not write
    // (see mark_underscores).
    bool underscore_before = false;
};

// A rectangle of a capture's pixels (right and bottom exclusive).
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PixelBox&) const = default;
};

// Small icons (a class or rank mark) drawn before a speaker's name, found in the picture that
// was read (dark on white, `scale` times the capture's size; the words' boxes are in the
// capture's pixels): at the start of the first word of each line of a reading, a blob tall
// enough for its line and standing on its baseline, about as wide as high, solid (a disc or a
// square, with or without a mark of another colour inside, not a letter's strokes) and followed
// by a gap. Tesseract reads such an icon as a letter or two ("W Ferhat:", "®G6Graca:88:").
// The boxes are in the picture's pixels.
std::vector<PixelBox> icons_at_line_starts(const GreyImage& picture, int scale, const std::vector<RecognizedWord>& words,
                                           const ReaderTuning& tuning = {});

// The picture with each box (and a pixel around it) painted in the commonest grey of the ring
// around it: the ground.
GreyImage without_boxes(GreyImage image, const std::vector<PixelBox>& boxes);

// Sets `underscore_before` on each word that a low thin stroke joins to the word before it on its
// line, in the picture that was read (as for icons_at_line_starts): between the two words,
// columns as many as a fifth of the line's height side by side whose ink is a thin run in the
// line's lowest third with nothing above it. Letters leave no such run between words.
void mark_underscores(std::vector<RecognizedWord>& words, const GreyImage& picture, int scale);

// Mean confidence of the words (all of them, before any is dropped); 0 without words.
float mean_confidence(const std::vector<RecognizedWord>& words);

// Reads one prepared picture; nullopt when the reading was stopped.
using ReadPicture = std::function<std::optional<std::vector<RecognizedWord>>(const GreyImage&)>;
// Whether the page layout of a prepared picture holds a block of text (a look much cheaper than
// reading: noise and patterns are found to be pictures, not text); nullopt when the look was
// stopped.
using FindsText = std::function<std::optional<bool>(const GreyImage&)>;

// The picture reduced by an area average so that it holds at most `max_pixels`; unchanged when it
// already does.
GreyImage reduced_to(const GreyImage& image, std::size_t max_pixels);

struct ChosenReading {
    std::vector<RecognizedWord> words;  // empty below the confidence floor
    float confidence = 0;
    Preparation preparation;
    int readings = 0;
    bool stopped = false;
};

// Reads the capture as Tesseract's confidence advises (the gate, floor and margin are the
// tuning's). The candidates: A, the more likely polarity (the smaller Otsu class is the text),
// unfilled; B, A's polarity with outlined letters filled, only when the enclosed share is above
// the outlined share; D, A's polarity with only the darkest class kept; E, A softened, only for a
// capture in few_greys; C, the other polarity with only the darkest class kept. A is read first
// (for a capture in few_greys E first, then A, which replaces it when surer at all), then B and D,
// which replace the best when the margin surer; reading stops once one reaches the gate. A best
// reading still below the floor is followed by C, which counts only when it holds a word of the
// language (two letters or more, in its word list) read at the gate; a best reading below the
// floor gives no words. A picture whose A has no block of text in its layout (`finds_text`, when
// given) is not read, unless A made at the capture's size (not enlarged) has one: then A alone is
// read (and C when A is unsure), and kept only at the gate; when neither has one, C is read only
// when its own layout has a block of text.
// When the capture's lines differ in polarity or a line hides coloured ink from luma (`grounds`),
// G is looked at and read before all of these, taken when sure, and replaced as above.
// Whatever was chosen, when its lines start with icons (icons_at_line_starts), the chosen picture
// is read once more with the icons painted over, and each such line's start (up to the end of the
// name) is taken from that reading when its words are surer there: the engine judges whether the
// blob was an icon or a letter. The words are marked with mark_underscores.
ChosenReading read_best(const GreyImage& grey, const LineGrounds& grounds, const ReadPicture& read,
                        const FindsText& finds_text = {}, const ReaderTuning& tuning = {});
// The same for a capture whose lines' grounds are not known.
ChosenReading read_best(const GreyImage& grey, const ReadPicture& read, const FindsText& finds_text = {},
                        const ReaderTuning& tuning = {});

// Fragments (words of one or two letters or digits) less sure than the tuning's word floor are
// dropped unless they are known words of the language ("I", "al", "bu") or numbers, and so are
// words without any letter or digit, but for words of CHAT_SYMBOLS and a dash between two words
// read at the confidence gate: what Tesseract finds around text ("FY", "P|", "_") is short and
// unsure. Longer words are kept however unsure: on hard captures they are mostly right.
inline constexpr std::string_view CHAT_SYMBOLS = "*+#!?/%";

// The lines of the words kept, separated by single spaces; lines left without words are
// dropped. With `bar_is_i` (a language with the word "I"), a lone "|" between two words of a line
// is read as "I": in most fonts the capital is that one stroke, and Tesseract writes it as a bar
// when its word list does not decide.
// Each line passes through with_name_underscore; a dropped word of underscores alone ("_") marks
// the word after it as joined by one.
std::vector<std::string> keep_confident_words(const std::vector<RecognizedWord>& words, bool bar_is_i = false,
                                              const ReaderTuning& tuning = {});

// A word of a line as kept, and whether a low stroke joins it to the one before.
struct LineWord {
    std::string text;
    bool underscore_before = false;
};

// The words of a line joined by spaces, but in the speaker's name (the words up to the first one
// ending with ':' among the line's first three, after a tag in brackets) a gap that a low stroke
// crosses is an underscore Tesseract did not write, read as a space or as a comma and a space:
// "Noor 5:" and "Öykü, 42:" with the stroke become "Noor_5:" and "Öykü_42:",
// "xX Mira Xx:" with two "xX_Mira_Xx:". Where the stroke is short Tesseract reads it as a comma,
// so a name of one word, a comma and digits or one capital ("Öykü, 42:") is joined
// without it. Otherwise nothing is joined: "Wait 10: go" is text, and so is "Jonas K:" in a
// chat whose names hold spaces.
std::string with_name_underscore(const std::vector<LineWord>& words);

// A line of keep_confident_words, with where its words lie (all of them, kept or not) and whether
// the reading is sure of it: the mean confidence of its words at least the tuning's confidence
// floor, and the confidence gate or a known word of two letters or more. What Tesseract makes of
// a panel's border or a pattern of the ground ("x——", "a a EZ") has neither.
struct KeptLine {
    std::string text;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool sure = true;
};
std::vector<KeptLine> keep_confident_lines(const std::vector<RecognizedWord>& words, bool bar_is_i = false,
                                           const ReaderTuning& tuning = {});

}  // namespace glimtra::recipe
