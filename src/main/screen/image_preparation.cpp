/*
 * Prepares pictures for text recognition and rates the text that comes out. A picture is scaled to
 * a size limit, optionally reduced to black and white, and laid on an opaque canvas with a border.
 * Scaling works out the source samples and weights for rows and columns first, then filters with
 * them. Separate functions reorder pixels into blue, green, red order over white, and score a text
 * by its words and by digits stuck between letters. Nothing is shared between calls, and the input
 * pictures are left unchanged.
 */
#include "main/screen/image_preparation.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "main/screen/pixel_toolkit.hpp"
#include "main/text/unicode_text.hpp"

namespace glimtra {

namespace {

// ---- Pixels ---------------------------------------------------------------------------------

constexpr std::uint8_t WHITE = 255;
constexpr std::uint8_t BLACK = 0;

// Float to unsigned 32-bit, cut towards zero and saturated at both ends.
std::uint32_t to_u32_saturated(float value) {
    // The negated test also catches NaN. Converting NaN or an out-of-range float to an integer is
    // undefined, so both ends are handled before the cast.
    if (!(value > 0.0f)) return 0;
    if (value >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

// The source samples and normalised weights of one output position.
struct Taps {
    // weights[i] belongs to the source sample first + i.
    std::uint32_t first = 0;
    std::vector<float> weights;
};

// Maps each output pixel's centre back into the source and weighs the samples around it. Both
// sizes must be at least 1. From 100 to 50 samples, ratio and widen are 2 and support is 4; output
// 0 has its centre at 1.0 and takes samples 0 to 4.
std::vector<Taps> make_taps(std::uint32_t source_size, std::uint32_t target_size) {
    constexpr float SUPPORT = 2.0f;
    const float ratio = static_cast<float>(source_size) / static_cast<float>(target_size);
    // When shrinking, the kernel is stretched by the ratio so that no source sample is skipped;
    // when enlarging it keeps its own width.
    const float widen = std::max(ratio, 1.0f);
    const float support = SUPPORT * widen;
    std::vector<Taps> taps(target_size);
    for (std::uint32_t out = 0; out < target_size; ++out) {
        const float centre = (static_cast<float>(out) + 0.5f) * ratio;
        const auto last_index = static_cast<std::int64_t>(source_size) - 1;
        const auto left = std::clamp(static_cast<std::int64_t>(std::floor(centre - support)),
                                     std::int64_t{0}, last_index);
        // The lower bound of left + 1 guarantees at least one sample.
        const auto right = std::clamp(static_cast<std::int64_t>(std::ceil(centre + support)),
                                      left + 1, static_cast<std::int64_t>(source_size));
        // Sample i has its centre at i + 0.5, so half a pixel comes off before distances are taken
        // in sample indices.
        const float position = centre - 0.5f;
        Taps& t = taps[out];
        t.first = static_cast<std::uint32_t>(left);
        float sum = 0.0f;
        for (std::int64_t i = left; i < right; ++i) {
            const float w = catmull_rom((static_cast<float>(i) - position) / widen);
            t.weights.push_back(w);
            sum += w;
        }
        // The window is cut off at the picture's borders, so the raw weights need not add up to 1;
        // dividing by their sum keeps flat areas at their brightness.
        for (float& w : t.weights) w /= sum;
    }
    return taps;
}

// Separable Catmull-Rom resampling, vertical pass then horizontal pass. The vertical result of
// one output row is kept in single precision and filtered horizontally at once, so only one
// intermediate row is held.
ScreenImage resample(const ScreenImage& image, std::uint32_t width, std::uint32_t height) {
    ScreenImage out;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    const std::vector<Taps> rows = make_taps(image.height, height);
    const std::vector<Taps> columns = make_taps(image.width, width);
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    std::vector<float> line(stride);
    for (std::uint32_t y = 0; y < height; ++y) {
        const Taps& r = rows[y];
        for (std::size_t x = 0; x < stride; x += 4) {
            float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (std::size_t i = 0; i < r.weights.size(); ++i) {
                const std::uint8_t* p = &image.pixels[(r.first + i) * stride + x];
                for (int c = 0; c < 4; ++c) acc[c] += static_cast<float>(p[c]) * r.weights[i];
            }
            for (int c = 0; c < 4; ++c) line[x + c] = acc[c];
        }
        std::uint8_t* target = &out.pixels[static_cast<std::size_t>(y) * width * 4];
        for (std::uint32_t x = 0; x < width; ++x) {
            const Taps& col = columns[x];
            float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (std::size_t i = 0; i < col.weights.size(); ++i) {
                const float* p = &line[(col.first + i) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += p[c] * col.weights[i];
            }
            for (int c = 0; c < 4; ++c) {
                // Catmull-Rom has negative weights, so sums next to sharp edges can fall below 0
                // or exceed 255 and must be clamped before the cast.
                target[x * 4 + c] = static_cast<std::uint8_t>(std::round(std::clamp(acc[c], 0.0f, 255.0f)));
            }
        }
    }
    return out;
}

void apply_threshold(ScreenImage& image, std::uint8_t threshold) {
    for (std::size_t i = 0; i + 4 <= image.pixels.size(); i += 4) {
        std::uint8_t* p = &image.pixels[i];
        // Inverts as it splits: with a threshold of 128, a luma of 40 turns white and 200 turns
        // black, so light text on a dark ground becomes dark on white. A luma equal to the
        // threshold turns black.
        const std::uint8_t value = luma(p[0], p[1], p[2]) < threshold ? WHITE : BLACK;
        p[0] = p[1] = p[2] = value;
        p[3] = 255;
    }
}

// ---- Text -----------------------------------------------------------------------------------

// The next character; a byte that does not start a well-formed sequence reads as U+FFFD.
char32_t next_scalar(std::string_view text, std::size_t& pos) {
    const Utf8Char c = decode_utf8_at(text, pos);
    pos += c.length;
    return c.value.value_or(U'\uFFFD');
}

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool is_letter(char32_t c) {
    if (c < 0x80) return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
    return is_alphabetic(c);
}

}  // namespace

std::vector<std::uint8_t> to_engine_pixels(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> out(rgba);
    // Bytes after the last whole pixel are kept as copied.
    const std::size_t whole = rgba.size() - rgba.size() % 4;
    for (std::size_t i = 0; i < whole; i += 4) {
        const std::uint32_t a = rgba[i + 3];
        // White's share of the blend. A channel of 100 at alpha 128 gives (12800 + 32385) / 255 =
        // 177; the sum never exceeds 255 * 255, so the result fits a byte.
        const std::uint32_t k = (255 - a) * 255;
        out[i + 0] = static_cast<std::uint8_t>((rgba[i + 2] * a + k) / 255);
        out[i + 1] = static_cast<std::uint8_t>((rgba[i + 1] * a + k) / 255);
        out[i + 2] = static_cast<std::uint8_t>((rgba[i + 0] * a + k) / 255);
        out[i + 3] = 255;
    }
    return out;
}

ScreenImage prepare_variant(const ScreenImage& image, std::uint32_t max_dimension,
                            std::optional<std::uint8_t> threshold) {
    constexpr std::uint32_t BORDERS = 2 * PREP_BORDER;
    // Subtracting without this test would wrap around for a small max_dimension. A limit of 0
    // gives scale 0, and both sides then become 1.
    std::uint32_t limit = max_dimension >= BORDERS ? max_dimension - BORDERS : 0;
    limit = std::min(limit, PREP_MAX_SIDE);
    const std::uint32_t longer = std::max(image.width, image.height);
    float scale = static_cast<float>(limit) / static_cast<float>(longer);
    // Written as a negation because every comparison with NaN is false; a plain "greater than"
    // would let NaN through.
    if (!(scale <= PREP_MAX_SCALE)) scale = PREP_MAX_SCALE;  // also an empty picture's 0 / 0
    const auto side = [scale](std::uint32_t length) {
        // A very thin picture keeps at least one pixel: a side of 1 at scale 0.5 stays 1. Other
        // fractions are cut off, so 333 becomes 166.
        const float scaled = static_cast<float>(length) * scale;
        return to_u32_saturated(scaled >= 1.0f ? scaled : 1.0f);
    };
    const std::uint32_t width = side(image.width);
    const std::uint32_t height = side(image.height);

    ScreenImage picture;
    if (image.width == 0 || image.height == 0 || !holds_pixels(image.pixels.size(), image.width, image.height)) {
        // Nothing to read: a transparent picture of the target size.
        picture.width = width;
        picture.height = height;
        picture.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    } else if (width == image.width && height == image.height) {
        picture.width = width;
        picture.height = height;
        // The buffer may be longer than the picture needs; only the picture's own bytes are taken.
        picture.pixels.assign(image.pixels.begin(),
                              image.pixels.begin() + static_cast<std::ptrdiff_t>(std::size_t{width} * height * 4));
    } else {
        picture = resample(image, width, height);
    }
    // Done after scaling, which would blend new greys into a black and white picture. It also
    // makes every pixel opaque, so the canvas loop below just copies them.
    if (threshold) apply_threshold(picture, *threshold);

    ScreenImage canvas;
    canvas.width = width + BORDERS;
    canvas.height = height + BORDERS;
    // Thresholding turns dark areas white, so the border is white to match them; without a
    // threshold it is black.
    const std::uint8_t ground = threshold ? WHITE : BLACK;
    const std::size_t canvas_stride = static_cast<std::size_t>(canvas.width) * 4;
    canvas.pixels.resize(canvas_stride * canvas.height);
    for (std::size_t i = 0; i < canvas.pixels.size(); i += 4) {
        canvas.pixels[i] = canvas.pixels[i + 1] = canvas.pixels[i + 2] = ground;
        canvas.pixels[i + 3] = 255;
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* source = &picture.pixels[static_cast<std::size_t>(y) * width * 4];
        std::uint8_t* target = &canvas.pixels[(y + PREP_BORDER) * canvas_stride + PREP_BORDER * 4];
        for (std::uint32_t x = 0; x < width; ++x, source += 4, target += 4) {
            const std::uint8_t alpha = source[3];
            if (alpha == 0) continue;
            if (alpha == 255) {
                std::copy(source, source + 3, target);
                continue;
            }
            const float a = static_cast<float>(alpha) / 255.0f;
            for (int c = 0; c < 3; ++c) {
                const float value = static_cast<float>(source[c]) * a + static_cast<float>(target[c]) * (1.0f - a);
                // A value of 200 at alpha 128 over black gives 100.4, stored as 100. The canvas
                // alpha is not touched and stays 255.
                target[c] = static_cast<std::uint8_t>(std::min(value, 255.0f));
            }
        }
    }
    return canvas;
}

// "he1lo world" has two words and one confusion, so it scores 20 - 40 = -20. An empty text scores
// 0.
std::int64_t score_text(std::string_view text) {
    std::int64_t words = 0;
    std::int64_t confusions = 0;
    int letters_in_word = 0;
    // Letter / digit classes of the two previous scalar values.
    bool letter_2 = false, letter_1 = false, digit_1 = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = next_scalar(text, pos);
        const bool letter = is_letter(c);
        if (is_white_space(c)) {
            // Only white space ends a word; digits and punctuation inside it are passed over
            // without counting as letters.
            if (letters_in_word >= 2) ++words;
            letters_in_word = 0;
        } else if (letter) {
            ++letters_in_word;
        }
        // Tested before the classes move on, while they still describe the two characters before
        // c. Exactly one digit between letters counts: "a1b" does, "a12b" does not.
        if (letter && digit_1 && letter_2) ++confusions;
        letter_2 = letter_1;
        letter_1 = letter;
        digit_1 = is_ascii_digit(c);
    }
    // The last word has no white space after it when the text ends there.
    if (letters_in_word >= 2) ++words;
    return 10 * words - 40 * confusions;
}

}  // namespace glimtra
