#include "platform/recognition/reading_recipe.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <cstddef>
#include <string_view>
#include <utility>

#include <leptonica/allheaders.h>

#include "main/text/unicode_text.hpp"

namespace glimtra::recipe {

namespace {

// Catmull-Rom weights, in 1024ths, of the four source pixels around an enlarged pixel that
// lies a quarter pixel before (even outputs) or after (odd outputs) its nearest source pixel:
// -24, 232, 888, -72 and their mirror.
constexpr int in_1024ths(float weight) { return static_cast<int>(weight * 1024.0f + (weight < 0 ? -0.5f : 0.5f)); }
constexpr std::array<int, 4> EVEN_TAPS{in_1024ths(catmull_rom(1.75f)), in_1024ths(catmull_rom(0.75f)),
                                       in_1024ths(catmull_rom(0.25f)), in_1024ths(catmull_rom(1.25f))};  // i-2 .. i+1
constexpr std::array<int, 4> ODD_TAPS{EVEN_TAPS[3], EVEN_TAPS[2], EVEN_TAPS[1], EVEN_TAPS[0]};  // i-1 .. i+2
static_assert(EVEN_TAPS == std::array{-24, 232, 888, -72});

std::int64_t clamp_index(std::int64_t i, std::int64_t size) { return std::clamp<std::int64_t>(i, 0, size - 1); }

// Leptonica's 8-bit picture of a grey image, and back.
using PixPtr = std::unique_ptr<PIX, void (*)(PIX*)>;
void destroy_pix(PIX* pix) { pixDestroy(&pix); }

PixPtr to_pix(const GreyImage& image) {
    PixPtr pix(pixCreate(static_cast<l_int32>(image.width), static_cast<l_int32>(image.height), 8), destroy_pix);
    l_uint32* data = pixGetData(pix.get());
    const l_int32 wpl = pixGetWpl(pix.get());
    for (std::uint32_t y = 0; y < image.height; ++y) {
        l_uint32* line = data + static_cast<std::ptrdiff_t>(y) * wpl;
        for (std::uint32_t x = 0; x < image.width; ++x) SET_DATA_BYTE(line, x, image.pixels[std::size_t{y} * image.width + x]);
    }
    return pix;
}

GreyImage from_pix(PIX* pix) {
    GreyImage image{pixGetWidth(pix) > 0 ? static_cast<std::uint32_t>(pixGetWidth(pix)) : 0,
                    pixGetHeight(pix) > 0 ? static_cast<std::uint32_t>(pixGetHeight(pix)) : 0, {}};
    image.pixels.resize(std::size_t{image.width} * image.height);
    const l_uint32* data = pixGetData(pix);
    const l_int32 wpl = pixGetWpl(pix);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const l_uint32* line = data + static_cast<std::ptrdiff_t>(y) * wpl;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            image.pixels[std::size_t{y} * image.width + x] = static_cast<std::uint8_t>(GET_DATA_BYTE(line, x));
        }
    }
    return image;
}

struct LettersAndDigits {
    int letters = 0;
    int digits = 0;
};

LettersAndDigits letters_of(const std::string& word) {
    LettersAndDigits count;
    for (std::size_t i = 0; i < word.size();) {
        const Utf8Char c = decode_utf8_at(word, i);
        if (c.value && *c.value >= U'0' && *c.value <= U'9') ++count.digits;
        else if (c.value && is_alphabetic(*c.value)) ++count.letters;
        i += c.length;
    }
    return count;
}

bool is_dash(std::string_view word) { return word == "-" || word == "\u2013" || word == "\u2014"; }

// A word of the symbols chats use alone ("*" before a system or emote line, "+", "#", "?").
bool is_chat_symbol(std::string_view word) {
    return !word.empty() && word.find_first_not_of(CHAT_SYMBOLS) == std::string_view::npos;
}

// Whether a reading holds a word of the language (in its word list, two letters or digits or
// more, a letter among them) read with certainty: what junk read from a ground's marks hardly
// ever does.
bool reads_a_sure_word(const std::vector<RecognizedWord>& words, float gate) {
    return std::any_of(words.begin(), words.end(), [gate](const RecognizedWord& word) {
        if (!word.known || word.confidence < gate) return false;
        const auto [letters, digits] = letters_of(word.text);
        return letters >= 1 && letters + digits >= 2;
    });
}

}  // namespace

GreyImage grey_from_bgra(const std::uint8_t* bgra, std::uint32_t width, std::uint32_t height) {
    GreyImage grey{width, height, std::vector<std::uint8_t>(std::size_t{width} * height)};
    for (std::size_t i = 0; i < grey.pixels.size(); ++i) {
        const std::uint8_t* p = bgra + i * 4;
        grey.pixels[i] = luma(p[2], p[1], p[0]);
    }
    return grey;
}

constexpr std::size_t MIN_LINE_ROWS = 5;

LineGrounds line_grounds(const std::uint8_t* bgra, std::uint32_t width, std::uint32_t height,
                         const ReaderTuning& tuning) {
    const std::size_t w = width, h = height;
    LineGrounds out;
    out.picture = {width, height, std::vector<std::uint8_t>(w * h, 255)};
    const auto at = [&](std::size_t x, std::size_t y) { return bgra + (y * w + x) * 4; };
    const auto differs = [&tuning](const std::uint8_t* a, const std::uint8_t* b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) >= tuning.line_edge;
    };
    // Rows holding an edge, and the columns their edges span.
    std::vector<std::size_t> first(h, w), last(h, 0);
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            const bool edge = (x + 1 < w && differs(at(x, y), at(x + 1, y))) || (y + 1 < h && differs(at(x, y), at(x, y + 1)));
            if (!edge) continue;
            first[y] = std::min(first[y], x);
            last[y] = std::max(last[y], x + 1);
        }
    }
    bool light_lines = false, dark_lines = false;
    // The ground colour of each row of a line.
    std::vector<std::array<double, 3>> row_ground(h);
    std::vector<bool> in_line(h, false);
    for (std::size_t top = 0; top < h;) {
        if (first[top] == w) {
            ++top;
            continue;
        }
        std::size_t bottom = top, left = w, right = 0;
        for (; bottom < h && first[bottom] < w; ++bottom) {
            left = std::min(left, first[bottom]);
            right = std::max(right, std::min(w - 1, last[bottom]));
        }
        // The edge rows include the row just above a line's first inked one.
        const std::size_t end = std::min(h, bottom + 1);
        // The most common colour, by 16 levels a channel, then the mean of its pixels.
        const auto bin_of = [](const std::uint8_t* p) {
            return static_cast<std::size_t>((p[2] >> 4) << 8 | (p[1] >> 4) << 4 | p[0] >> 4);
        };
        std::vector<std::uint32_t> counts(4096);
        for (std::size_t y = top; y < end; ++y) {
            for (std::size_t x = left; x <= right; ++x) ++counts[bin_of(at(x, y))];
        }
        const auto bin = static_cast<std::size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
        double sum[3] = {0, 0, 0};
        for (std::size_t y = top; y < end; ++y) {
            for (std::size_t x = left; x <= right; ++x) {
                const std::uint8_t* p = at(x, y);
                if (bin_of(p) != bin) continue;
                for (int c = 0; c < 3; ++c) sum[c] += p[c];
            }
        }
        const double ground[3] = {sum[0] / counts[bin], sum[1] / counts[bin], sum[2] / counts[bin]};
        const double ground_luma = luma(static_cast<std::uint32_t>(ground[2]), static_cast<std::uint32_t>(ground[1]),
                                        static_cast<std::uint32_t>(ground[0]));
        // The first edge row lies just above the line (its edges are with the row below): it
        // keeps the ground above.
        for (std::size_t y = top + (top > 0 ? 1 : 0); y < end; ++y) {
            row_ground[y] = {ground[0], ground[1], ground[2]};
            in_line[y] = true;
        }
        std::size_t near = 0, all = 0;
        double ink_luma = 0;
        std::vector<std::pair<double, double>> ink;  // distance from the ground, in colour and in luma
        for (std::size_t y = top; y < end; ++y) {
            for (std::size_t x = left; x <= right; ++x) {
                const std::uint8_t* p = at(x, y);
                const double d = std::sqrt((p[0] - ground[0]) * (p[0] - ground[0]) + (p[1] - ground[1]) * (p[1] - ground[1]) +
                                           (p[2] - ground[2]) * (p[2] - ground[2]));
                ++all;
                near += d <= tuning.ground_near;
                if (d >= tuning.ground_distance_black / 2.0) {
                    const double l = luma(p[2], p[1], p[0]);
                    ink_luma += l;
                    ink.emplace_back(d, std::abs(l - ground_luma));
                }
            }
        }
        // Where one ground meets another, a row or two of edges make no line of text.
        const bool text_high = end - top >= MIN_LINE_ROWS;
        if (text_high && !ink.empty() && static_cast<double>(near) >= tuning.flat_ground_share * static_cast<double>(all)) {
            (ink_luma / static_cast<double>(ink.size()) > ground_luma ? light_lines : dark_lines) = true;
            // The text's own distance in colour and in luma (the 90th percentiles); a smoothed edge
            // is as far along both as it is mixed, coloured ink much further in colour.
            const auto high = [&ink](auto part) {
                std::vector<double> values;
                for (const auto& pair : ink) values.push_back(part(pair));
                auto nth = values.begin() + static_cast<std::ptrdiff_t>(values.size() * 9 / 10);
                std::nth_element(values.begin(), nth, values.end());
                return std::max(1.0, *nth);
            };
            const double colour_far = high([](const auto& pair) { return pair.first; });
            const double luma_far = high([](const auto& pair) { return pair.second; });
            const auto hidden = std::count_if(ink.begin(), ink.end(), [&](const auto& pair) {
                return pair.first / colour_far - pair.second / luma_far >= tuning.hidden_ink_lead;
            });
            if (static_cast<double>(hidden) >= tuning.hidden_ink_share * static_cast<double>(ink.size())) out.hidden_colour = true;
        }
        top = end;
    }
    out.mixed_polarity = light_lines && dark_lines;
    // The whole width of every row by its ground: outside a bubble or panel, the other ground
    // shows as a broad shape that the strokes-only step removes. Rows between lines take the
    // ground of the line above (of the first line, above it).
    const auto line_row = std::find(in_line.begin(), in_line.end(), true);
    if (line_row == in_line.end()) return out;
    std::size_t source = static_cast<std::size_t>(line_row - in_line.begin());
    for (std::size_t y = 0; y < h; ++y) {
        if (in_line[y]) source = y;
        const auto& ground = row_ground[source];
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t* p = at(x, y);
            const double d = std::sqrt((p[0] - ground[0]) * (p[0] - ground[0]) + (p[1] - ground[1]) * (p[1] - ground[1]) +
                                       (p[2] - ground[2]) * (p[2] - ground[2]));
            out.picture.pixels[y * w + x] = static_cast<std::uint8_t>(255 - std::min(255.0, d * 255 / tuning.ground_distance_black));
        }
    }
    return out;
}

bool has_contrast(const GreyImage& image, const ReaderTuning& tuning) {
    if (image.pixels.empty()) return false;
    const auto [low, high] = std::minmax_element(image.pixels.begin(), image.pixels.end());
    return *high - *low >= tuning.min_contrast;
}

bool has_edges(const GreyImage& image, const ReaderTuning& tuning) {
    const std::size_t w = image.width;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const int v = image.pixels[i];
        if (i % w + 1 < w && std::abs(v - image.pixels[i + 1]) >= tuning.min_contrast) return true;
        if (i + w < image.pixels.size() && std::abs(v - image.pixels[i + w]) >= tuning.min_contrast) return true;
    }
    return false;
}

namespace {

using Histogram = std::array<std::uint64_t, 256>;

Histogram histogram_of(const GreyImage& image) {
    Histogram histogram{};
    for (std::uint8_t v : image.pixels) ++histogram[v];
    return histogram;
}

// Otsu's threshold over the greys 0 to `last` of a histogram.
std::uint8_t otsu_of(const Histogram& histogram, int last = 255) {
    double total = 0, sum_all = 0;
    for (int v = 0; v <= last; ++v) {
        total += static_cast<double>(histogram[static_cast<std::size_t>(v)]);
        sum_all += v * static_cast<double>(histogram[static_cast<std::size_t>(v)]);
    }
    double dark_count = 0, dark_sum = 0, best_spread = -1;
    int best = 0;
    for (int t = 0; t <= last; ++t) {
        dark_count += static_cast<double>(histogram[static_cast<std::size_t>(t)]);
        dark_sum += t * static_cast<double>(histogram[static_cast<std::size_t>(t)]);
        const double bright_count = total - dark_count;
        if (dark_count == 0 || bright_count == 0) continue;
        const double dark_mean = dark_sum / dark_count;
        const double bright_mean = (sum_all - dark_sum) / bright_count;
        const double spread = dark_count * bright_count * (dark_mean - bright_mean) * (dark_mean - bright_mean);
        if (spread > best_spread) {
            best_spread = spread;
            best = t;
        }
    }
    return static_cast<std::uint8_t>(best);
}

}  // namespace

std::uint8_t otsu_threshold(const GreyImage& image) { return otsu_of(histogram_of(image)); }

void keep_darkest_class(GreyImage& image) {
    const Histogram histogram = histogram_of(image);
    const int dark = otsu_of(histogram);
    const int darkest = otsu_of(histogram, dark);
    // The median of the class between the darkest and the bright one becomes white, as the
    // ground's median does in clip_to_ground.
    std::uint64_t between = 0;
    for (int v = darkest + 1; v <= dark; ++v) between += histogram[static_cast<std::size_t>(v)];
    int ground = darkest + 1;
    for (std::uint64_t seen = histogram[static_cast<std::size_t>(ground)]; seen * 2 < between && ground < dark;) {
        seen += histogram[static_cast<std::size_t>(++ground)];
    }
    for (auto& v : image.pixels) v = static_cast<std::uint8_t>(std::min<int>(v, ground) * 255 / ground);
}

bool is_light_on_dark(const GreyImage& image) {
    const std::uint8_t threshold = otsu_threshold(image);
    const auto bright = static_cast<std::size_t>(
        std::count_if(image.pixels.begin(), image.pixels.end(), [&](std::uint8_t v) { return v > threshold; }));
    return bright < image.pixels.size() - bright;
}

void invert(GreyImage& image) {
    for (auto& v : image.pixels) v = static_cast<std::uint8_t>(255 - v);
}

GreyImage enlarge_twice(const GreyImage& image) {
    const std::int64_t w = image.width, h = image.height;
    if (w == 0 || h == 0) return {};
    const auto tap = [](std::int64_t out, std::int64_t k) {
        const bool even = out % 2 == 0;
        return std::pair{out / 2 + k - (even ? 2 : 1), even ? EVEN_TAPS[static_cast<std::size_t>(k)]
                                                          : ODD_TAPS[static_cast<std::size_t>(k)]};
    };
    // Rows first, kept in 1024ths, then columns.
    std::vector<std::int32_t> wide(static_cast<std::size_t>(2 * w * h));
    for (std::int64_t y = 0; y < h; ++y) {
        const std::uint8_t* row = image.pixels.data() + y * w;
        for (std::int64_t x = 0; x < 2 * w; ++x) {
            std::int32_t sum = 0;
            for (std::int64_t k = 0; k < 4; ++k) {
                const auto [source, weight] = tap(x, k);
                sum += weight * row[clamp_index(source, w)];
            }
            wide[static_cast<std::size_t>(y * 2 * w + x)] = sum;
        }
    }
    GreyImage out{image.width * 2, image.height * 2, std::vector<std::uint8_t>(static_cast<std::size_t>(4 * w * h))};
    for (std::int64_t y = 0; y < 2 * h; ++y) {
        for (std::int64_t x = 0; x < 2 * w; ++x) {
            std::int64_t sum = 0;
            for (std::int64_t k = 0; k < 4; ++k) {
                const auto [source, weight] = tap(y, k);
                sum += std::int64_t{weight} * wide[static_cast<std::size_t>(clamp_index(source, h) * 2 * w + x)];
            }
            const std::int64_t value = (sum + (1 << 19)) >> 20;
            out.pixels[static_cast<std::size_t>(y * 2 * w + x)] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 255));
        }
    }
    return out;
}

GreyImage flatten_background(const GreyImage& image) {
    constexpr auto window = static_cast<l_int32>(BACKGROUND_WINDOW);
    const PixPtr pix = to_pix(image);
    const PixPtr closed_pix(pixCloseGray(pix.get(), window, window), destroy_pix);
    if (!closed_pix) return image;
    const GreyImage closed = from_pix(closed_pix.get());
    GreyImage out{image.width, image.height, std::vector<std::uint8_t>(image.pixels.size())};
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        out.pixels[i] = static_cast<std::uint8_t>(255 - (closed.pixels[i] - image.pixels[i]));
    }
    return out;
}

bool few_greys(const GreyImage& image, const ReaderTuning& tuning) {
    const Histogram histogram = histogram_of(image);
    std::uint64_t rare = 0;
    for (const std::uint64_t count : histogram) {
        if (count * tuning.rare_grey < image.pixels.size()) rare += count;
    }
    return static_cast<double>(rare) <= tuning.max_rare_share * static_cast<double>(image.pixels.size());
}

GreyImage softened(const GreyImage& image) {
    const PixPtr pix = to_pix(image);
    const PixPtr soft(pixBlockconvGray(pix.get(), nullptr, 1, 1), destroy_pix);
    return soft ? from_pix(soft.get()) : image;
}

double ground_spread(const GreyImage& image) {
    const std::uint8_t threshold = otsu_threshold(image);
    double count = 0, sum = 0, squares = 0;
    for (std::uint8_t v : image.pixels) {
        if (v <= threshold) continue;
        ++count;
        sum += v;
        squares += static_cast<double>(v) * v;
    }
    if (count == 0) return 0;
    const double mean = sum / count;
    return std::sqrt(std::max(0.0, squares / count - mean * mean));
}

OutlineFill fill_outlined(const GreyImage& image) {
    const std::uint8_t threshold = otsu_threshold(image);
    const std::size_t w = image.width, h = image.height;
    // 0: light and not yet reached from the edge, 1: dark, 2: light and reached.
    std::vector<std::uint8_t> state(image.pixels.size());
    std::size_t dark = 0;
    for (std::size_t i = 0; i < state.size(); ++i) {
        state[i] = image.pixels[i] <= threshold ? 1 : 0;
        dark += state[i];
    }
    // A span fill from the edge: each row run found is marked whole, and only one seed per run of
    // the rows above and below is kept, so the seeds stay few even on a huge light picture.
    std::vector<std::pair<std::size_t, std::size_t>> seeds;
    for (std::size_t x = 0; x < w; ++x) {
        seeds.emplace_back(x, 0);
        seeds.emplace_back(x, h - 1);
    }
    for (std::size_t y = 0; y < h; ++y) {
        seeds.emplace_back(0, y);
        seeds.emplace_back(w - 1, y);
    }
    while (!seeds.empty()) {
        const auto [x, y] = seeds.back();
        seeds.pop_back();
        std::uint8_t* row = state.data() + y * w;
        if (row[x] != 0) continue;
        std::size_t left = x, right = x;
        while (left > 0 && row[left - 1] == 0) --left;
        while (right + 1 < w && row[right + 1] == 0) ++right;
        std::fill(row + left, row + right + 1, std::uint8_t{2});
        for (const std::size_t next : {y - 1, y + 1}) {
            if (next >= h) continue;  // above the top row, `y - 1` wraps around
            const std::uint8_t* other = state.data() + next * w;
            for (std::size_t i = left; i <= right; ++i) {
                if (other[i] == 0 && (i == left || other[i - 1] != 0)) seeds.emplace_back(i, next);
            }
        }
    }
    // The marks become the picture: enclosed pixels black, all else white.
    std::size_t enclosed = 0;
    for (auto& v : state) {
        enclosed += v == 0;
        v = v == 0 ? 0 : 255;
    }
    OutlineFill fill{{image.width, image.height, std::move(state)}, 0};
    fill.enclosed_share = dark > 0 ? static_cast<double>(enclosed) / static_cast<double>(dark) : 0;
    return fill;
}

void clip_to_ground(GreyImage& image) {
    const std::uint8_t threshold = otsu_threshold(image);
    std::array<std::uint64_t, 256> histogram{};
    std::uint64_t bright = 0;
    for (std::uint8_t v : image.pixels) {
        if (v > threshold) {
            ++histogram[v];
            ++bright;
        }
    }
    if (bright == 0) return;
    int ground = threshold + 1;
    for (std::uint64_t seen = histogram[static_cast<std::size_t>(ground)]; seen * 2 < bright;) {
        seen += histogram[static_cast<std::size_t>(++ground)];
    }
    for (auto& v : image.pixels) v = static_cast<std::uint8_t>(std::min<int>(v, ground) * 255 / ground);
}

GreyImage reduced_to(const GreyImage& image, std::size_t max_pixels) {
    const std::size_t pixels = image.pixels.size();
    if (pixels <= max_pixels || pixels == 0) return image;
    const double scale = std::sqrt(static_cast<double>(max_pixels) / static_cast<double>(pixels));
    const auto width = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(image.width * scale));
    const auto height = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(image.height * scale));
    // Each output pixel the mean of the source pixels whose centres fall into it.
    GreyImage out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height)};
    std::vector<std::uint64_t> sums(out.pixels.size()), counts(out.pixels.size());
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::size_t oy = std::min<std::size_t>(height - 1, std::size_t{y} * height / image.height);
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::size_t ox = std::min<std::size_t>(width - 1, std::size_t{x} * width / image.width);
            sums[oy * width + ox] += image.pixels[std::size_t{y} * image.width + x];
            ++counts[oy * width + ox];
        }
    }
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        out.pixels[i] = static_cast<std::uint8_t>(counts[i] ? (sums[i] + counts[i] / 2) / counts[i] : 255);
    }
    return out;
}

GreyImage prepared_picture(GreyImage grey, const Preparation& how, const ReaderTuning& tuning) {
    // A line's distance from its ground shows the edges of its panel or bubble, and icons, as
    // broad dark shapes: only strokes are kept.
    if (how.by_line_ground) grey = flatten_background(grey);
    if (how.invert) invert(grey);
    const bool busy = !how.darkest && ground_spread(grey) >= tuning.busy_ground_spread;
    if (how.fill) grey = std::move(fill_outlined(grey).picture);
    if (how.darkest) {
        keep_darkest_class(grey);
    } else {
        clip_to_ground(grey);
    }
    if (how.enlarge && std::max(grey.width, grey.height) <= tuning.max_enlarged_side / 2) grey = enlarge_twice(grey);
    if (busy) grey = flatten_background(grey);
    return how.soften ? softened(grey) : grey;
}

bool set_tuning(ReaderTuning& tuning, std::string_view assignments) {
    ReaderTuning changed = tuning;
    while (!assignments.empty()) {
        const std::size_t comma = assignments.find(',');
        const std::string_view assignment = assignments.substr(0, comma);
        assignments = comma == std::string_view::npos ? std::string_view{} : assignments.substr(comma + 1);
        const std::size_t equals = assignment.find('=');
        if (equals == std::string_view::npos) return false;
        const std::string name(assignment.substr(0, equals)), text(assignment.substr(equals + 1));
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (text.empty() || end != text.c_str() + text.size()) return false;
        const auto as_int = [value] { return static_cast<int>(value); };
        const auto as_size = [value] { return static_cast<std::size_t>(std::max(0.0, value)); };
        if (name == "min_contrast") changed.min_contrast = as_int();
        else if (name == "max_enlarged_side") changed.max_enlarged_side = static_cast<std::uint32_t>(as_size());
        else if (name == "confidence_gate") changed.confidence_gate = static_cast<float>(value);
        else if (name == "confidence_floor") changed.confidence_floor = static_cast<float>(value);
        else if (name == "confidence_margin") changed.confidence_margin = static_cast<float>(value);
        else if (name == "word_confidence_floor") changed.word_confidence_floor = static_cast<float>(value);
        else if (name == "outlined_share") changed.outlined_share = value;
        else if (name == "busy_ground_spread") changed.busy_ground_spread = value;
        else if (name == "rare_grey") changed.rare_grey = as_size();
        else if (name == "max_rare_share") changed.max_rare_share = value;
        else if (name == "max_layout_pixels") changed.max_layout_pixels = as_size();
        else if (name == "line_edge") changed.line_edge = as_int();
        else if (name == "ground_distance_black") changed.ground_distance_black = std::max(1, as_int());
        else if (name == "flat_ground_share") changed.flat_ground_share = value;
        else if (name == "ground_near") changed.ground_near = as_int();
        else if (name == "hidden_ink_lead") changed.hidden_ink_lead = value;
        else if (name == "hidden_ink_share") changed.hidden_ink_share = value;
        else if (name == "icon_height_share") changed.icon_height_share = value;
        else if (name == "icon_aspect") changed.icon_aspect = std::max(1.0, value);
        else if (name == "icon_solidity") changed.icon_solidity = value;
        else if (name == "icon_gap_share") changed.icon_gap_share = value;
        else return false;
    }
    tuning = changed;
    return true;
}

float mean_confidence(const std::vector<RecognizedWord>& words) {
    if (words.empty()) return 0;
    double sum = 0;
    for (const auto& word : words) sum += word.confidence;
    return static_cast<float>(sum / static_cast<double>(words.size()));
}

ChosenReading read_best(const GreyImage& grey, const ReadPicture& read, const FindsText& finds_text,
                        const ReaderTuning& tuning) {
    return read_best(grey, LineGrounds{}, read, finds_text, tuning);
}

namespace {

// The candidate preparations read as Tesseract's confidence advises (read_best without its icon
// and underscore steps).
ChosenReading choose_reading(const GreyImage& grey, const LineGrounds& grounds, const ReadPicture& read,
                             const FindsText& finds_text, const ReaderTuning& tuning) {
    const bool light_on_dark = is_light_on_dark(grey);
    ChosenReading best;
    // Reads one prepared picture; false when the reading was stopped. A reading that must show a
    // sure word of the language and does not is never taken.
    const auto attempt = [&](const Preparation& how, const GreyImage& picture, std::optional<float> margin = std::nullopt,
                             bool needs_sure_word = false) {
        // A preparation that leaves no contrast (a fill without enclosed letters, a gradient
        // flattened to white) has nothing to read.
        if (!has_contrast(picture, tuning)) return true;
        auto words = read(picture);
        ++best.readings;
        if (!words) {
            best.stopped = true;
            return false;
        }
        if (needs_sure_word && !reads_a_sure_word(*words, tuning.confidence_gate)) return true;
        const float confidence = mean_confidence(*words);
        if (best.readings == 1 || confidence > best.confidence + margin.value_or(tuning.confidence_margin)) {
            best.words = std::move(*words);
            best.confidence = confidence;
            best.preparation = how;
        }
        return true;
    };
    const auto sure = [&] { return best.readings > 0 && best.confidence >= tuning.confidence_gate; };
    // Lines of both polarities, or coloured ink that luma hides: the picture by the lines' grounds
    // is read first, when its layout shows text.
    if ((grounds.mixed_polarity || grounds.hidden_colour) && !grounds.picture.pixels.empty()) {
        const Preparation g = Preparation::by_line_grounds();
        const GreyImage by_ground = prepared_picture(grounds.picture, g, tuning);
        if (has_contrast(by_ground, tuning)) {
            const std::optional<bool> text = finds_text ? finds_text(by_ground) : std::optional<bool>(true);
            if (!text) {
                best.stopped = true;
                return best;
            }
            if (*text && !attempt(g, by_ground)) return best;
            if (sure()) return best;
        }
    }
    const Preparation a = Preparation::likelier_polarity(light_on_dark);
    // The polarity is a guess: light letters with a dark drop shadow, or on a translucent panel
    // over a bright scene, can outnumber the ground's pixels. The other polarity, with only its
    // darkest class kept, is read when the likelier one shows no text, and is believed only when
    // it reads a word of the language with certainty: a bright busy ground made negative reads
    // as a few unsure fragments.
    const Preparation c = Preparation::other_polarity(light_on_dark);
    const auto attempt_other_polarity = [&](const GreyImage& picture) {
        return attempt(c, picture, tuning.confidence_margin, true);
    };
    GreyImage first = prepared_picture(grey, a, tuning);
    // Each layout look; false when stopped, with `found` telling whether it found text.
    bool found = false;
    const auto look = [&](const GreyImage& picture) {
        const std::optional<bool> text = finds_text(picture);
        if (!text) best.stopped = true;
        found = text.value_or(false);
        return text.has_value();
    };
    if (finds_text && has_contrast(first, tuning)) {
        if (!look(first)) return best;
    }
    if (finds_text && has_contrast(first, tuning) && !found) {
        if (!look(prepared_picture(grey, Preparation::likelier_polarity_unenlarged(light_on_dark), tuning))) return best;
        if (!found) {
            const GreyImage other = prepared_picture(grey, c, tuning);
            if (has_contrast(other, tuning)) {
                if (!look(other)) return best;
                if (found && !attempt_other_polarity(other)) return best;
            }
            if (best.confidence < tuning.confidence_floor) best.words.clear();
            return best;
        }
        // The layout of the enlarged picture misses some small lines (thin strokes blurred grey
        // over a busy scene behind a panel) that it finds at the capture's size. Its two looks
        // disagree, so only a sure reading is taken.
        if (!attempt(a, first)) return best;
        if (!sure() && !attempt_other_polarity(prepared_picture(grey, c, tuning))) return best;
        if (best.confidence < tuning.confidence_gate) best.words.clear();
        return best;
    }
    const Preparation b = Preparation::outlines_filled(light_on_dark), d = Preparation::darkest_class(light_on_dark),
                      e = Preparation::softened_edges(light_on_dark);
    // Hard-edged glyphs mostly read surer softened: for them E comes first, and A, the same
    // picture unsoftened, replaces it when surer at all.
    const bool hard_edged = few_greys(grey, tuning);
    if (!attempt(hard_edged ? e : a, hard_edged ? softened(first) : first)) return best;
    if (hard_edged && !sure() && !attempt(a, first, 0)) return best;
    if (!sure()) {
        // Only an unsure picture needs to know whether its letters look outlined.
        GreyImage chosen = grey;
        if (light_on_dark) invert(chosen);
        const bool outlined = fill_outlined(chosen).enclosed_share > tuning.outlined_share;
        for (const Preparation& how : outlined ? std::vector{b, d} : std::vector{d}) {
            if (sure()) break;
            if (!attempt(how, prepared_picture(grey, how, tuning))) return best;
        }
    }
    if (best.confidence < tuning.confidence_floor && !attempt_other_polarity(prepared_picture(grey, c, tuning))) return best;
    if (best.confidence < tuning.confidence_floor) best.words.clear();
    return best;
}

// The words of a reading split at the starts of its lines: [first, end) of each.
std::vector<std::pair<std::size_t, std::size_t>> lines_of(const std::vector<RecognizedWord>& words) {
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    for (std::size_t first = 0; first < words.size();) {
        std::size_t end = first + 1;
        while (end < words.size() && !words[end].starts_line) ++end;
        lines.emplace_back(first, end);
        first = end;
    }
    return lines;
}

PixelBox box_of(const std::vector<RecognizedWord>& words, std::pair<std::size_t, std::size_t> line) {
    PixelBox box{words[line.first].left, words[line.first].top, words[line.first].right, words[line.first].bottom};
    for (std::size_t i = line.first; i < line.second; ++i) {
        box = {std::min(box.left, words[i].left), std::min(box.top, words[i].top), std::max(box.right, words[i].right),
               std::max(box.bottom, words[i].bottom)};
    }
    return box;
}

PixelBox scaled(const PixelBox& box, int scale) {
    return {box.left * scale, box.top * scale, box.right * scale, box.bottom * scale};
}

// A line read with the icons painted over (`after`) or with them (`before`): the start of the
// line up to the end of `after`'s first word (the name) is taken from the reading whose words
// there are surer, the rest from `before` (the rest of the line is read the same, or differs
// by chance, in words that the icon does not touch).
std::vector<RecognizedWord> surer_start(const std::vector<RecognizedWord>& before, const std::vector<RecognizedWord>& after) {
    if (after.empty()) return before;
    const int end = after.front().right;
    const auto start_of = [end](const std::vector<RecognizedWord>& words) {
        std::vector<RecognizedWord> start;
        for (const auto& word : words) {
            if (word.left < end) start.push_back(word);
        }
        return start;
    };
    const std::vector<RecognizedWord> was = start_of(before), is = start_of(after);
    if (mean_confidence(is) <= mean_confidence(was)) return before;
    std::vector<RecognizedWord> out = is;
    for (const auto& word : before) {
        if (word.left >= end) out.push_back(word);
    }
    out.front().starts_line = true;
    return out;
}

// Each line of `before` that holds an icon, replaced by the line of `after` (read with the icons
// painted over) at the same height, by surer_start.
std::vector<RecognizedWord> surer_lines(const std::vector<RecognizedWord>& before, const std::vector<RecognizedWord>& after,
                                        const std::vector<PixelBox>& icons) {
    const auto words_of = [](const std::vector<RecognizedWord>& words, std::pair<std::size_t, std::size_t> line) {
        return std::vector<RecognizedWord>(words.begin() + static_cast<std::ptrdiff_t>(line.first),
                                           words.begin() + static_cast<std::ptrdiff_t>(line.second));
    };
    const auto after_lines = lines_of(after);
    std::vector<bool> used(after_lines.size(), false);
    std::vector<RecognizedWord> out;
    for (const auto& line : lines_of(before)) {
        const PixelBox box = box_of(before, line);
        const bool has_icon = std::any_of(icons.begin(), icons.end(), [&](const PixelBox& icon) {
            return icon.top < box.bottom && icon.bottom > box.top && icon.left < box.right && icon.right > box.left;
        });
        std::optional<std::size_t> match;
        int best_overlap = 0;
        for (std::size_t k = 0; has_icon && k < after_lines.size(); ++k) {
            const PixelBox other = box_of(after, after_lines[k]);
            const int overlap = std::min(box.bottom, other.bottom) - std::max(box.top, other.top);
            if (!used[k] && overlap * 2 > std::min(box.bottom - box.top, other.bottom - other.top) && overlap > best_overlap) {
                best_overlap = overlap;
                match = k;
            }
        }
        std::vector<RecognizedWord> kept = words_of(before, line);
        if (match) {
            kept = surer_start(kept, words_of(after, after_lines[*match]));
            used[*match] = true;
        }
        out.insert(out.end(), kept.begin(), kept.end());
    }
    return out;
}

}  // namespace

std::vector<PixelBox> icons_at_line_starts(const GreyImage& picture, int scale, const std::vector<RecognizedWord>& words,
                                           const ReaderTuning& tuning) {
    const int w = static_cast<int>(picture.width), h = static_cast<int>(picture.height);
    const auto at = [&](int x, int y) { return picture.pixels[static_cast<std::size_t>(y) * picture.width + static_cast<std::size_t>(x)]; };
    std::vector<PixelBox> icons;
    for (const auto& line : lines_of(words)) {
        const RecognizedWord& first_word = words[line.first];
        const PixelBox box = scaled(box_of(words, line), scale);
        const PixelBox first = scaled({first_word.left, first_word.top, first_word.right, first_word.bottom}, scale);
        const int line_height = box.bottom - box.top;
        // A symbol that Tesseract is sure of ("*" before an emote) is what it reads.
        if (line_height < 5 * scale || picture.pixels.empty() ||
            (is_chat_symbol(first_word.text) && first_word.confidence >= tuning.confidence_gate)) {
            continue;
        }
        // Ink: halfway from white to the first word's darkest.
        const int y0 = std::max(0, first.top), y1 = std::min(h, first.bottom);
        int darkest = 255;
        for (int y = y0; y < y1; ++y) {
            for (int x = std::max(0, first.left); x < std::min(w, first.right); ++x) darkest = std::min<int>(darkest, at(x, y));
        }
        const int threshold = (darkest + 255) / 2;
        const auto ink = [&](int x, int y) { return at(x, y) < threshold; };
        // The leftmost ink of the first word.
        std::optional<std::pair<int, int>> seed;
        for (int x = std::max(0, first.left - scale); !seed && x < std::min(w, first.right); ++x) {
            for (int y = y0; y < y1; ++y) {
                if (ink(x, y)) {
                    seed = {x, y};
                    break;
                }
            }
        }
        if (!seed) continue;
        // Its blob (8-connected), within a window a little larger than an icon can be: a blob
        // reaching the window's edge is no icon.
        const PixelBox window{std::max(0, seed->first - 1), std::max(0, box.top - line_height / 2),
                              std::min(w, seed->first + 2 * line_height), std::min(h, box.bottom + line_height / 2)};
        std::vector<bool> seen(static_cast<std::size_t>((window.right - window.left) * (window.bottom - window.top)), false);
        const auto index = [&](int x, int y) {
            return static_cast<std::size_t>((y - window.top) * (window.right - window.left) + (x - window.left));
        };
        std::vector<std::pair<int, int>> stack{*seed};
        seen[index(seed->first, seed->second)] = true;
        PixelBox blob{seed->first, seed->second, seed->first + 1, seed->second + 1};
        std::size_t count = 0;
        bool too_big = false;
        while (!stack.empty()) {
            const auto [x, y] = stack.back();
            stack.pop_back();
            ++count;
            blob = {std::min(blob.left, x), std::min(blob.top, y), std::max(blob.right, x + 1), std::max(blob.bottom, y + 1)};
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || !ink(nx, ny)) continue;
                    if (nx < window.left || ny < window.top || nx >= window.right || ny >= window.bottom) {
                        too_big = true;
                        continue;
                    }
                    if (seen[index(nx, ny)]) continue;
                    seen[index(nx, ny)] = true;
                    stack.emplace_back(nx, ny);
                }
            }
        }
        const int bw = blob.right - blob.left, bh = blob.bottom - blob.top;
        // An icon stands on the baseline, as tall as the capitals; "*" and "'" hang high.
        if (too_big || bh < 5 * scale || bh < tuning.icon_height_share * line_height ||
            blob.bottom - box.top < 0.65 * line_height) {
            continue;
        }
        if (bw * tuning.icon_aspect < bh || bh * tuning.icon_aspect < bw) continue;
        if (static_cast<double>(count) < tuning.icon_solidity * bw * bh) continue;
        // The gap after it, across its rows.
        const int gap = std::max(2 * scale, static_cast<int>(std::lround(tuning.icon_gap_share * bh)));
        bool gap_clear = true;
        for (int x = blob.right; gap_clear && x < std::min(w, blob.right + gap); ++x) {
            for (int y = blob.top; y < blob.bottom; ++y) gap_clear = gap_clear && !ink(x, y);
        }
        if (gap_clear) icons.push_back(blob);
    }
    return icons;
}

GreyImage without_boxes(GreyImage image, const std::vector<PixelBox>& boxes) {
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    for (const PixelBox& box : boxes) {
        const PixelBox grown{std::max(0, box.left - 1), std::max(0, box.top - 1), std::min(w, box.right + 1),
                             std::min(h, box.bottom + 1)};
        Histogram ring{};
        for (int y = grown.top - 1; y <= grown.bottom; ++y) {
            for (int x = grown.left - 1; x <= grown.right; ++x) {
                const bool inside = x >= grown.left && x < grown.right && y >= grown.top && y < grown.bottom;
                if (inside || x < 0 || y < 0 || x >= w || y >= h) continue;
                ++ring[image.pixels[static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)]];
            }
        }
        const auto ground = static_cast<std::uint8_t>(std::max_element(ring.begin(), ring.end()) - ring.begin());
        for (int y = grown.top; y < grown.bottom; ++y) {
            for (int x = grown.left; x < grown.right; ++x) {
                image.pixels[static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)] = ground;
            }
        }
    }
    return image;
}

void mark_underscores(std::vector<RecognizedWord>& words, const GreyImage& picture, int scale) {
    const int w = static_cast<int>(picture.width), h = static_cast<int>(picture.height);
    if (picture.pixels.empty()) return;
    const auto at = [&](int x, int y) {
        return picture.pixels[static_cast<std::size_t>(y) * picture.width + static_cast<std::size_t>(x)];
    };
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i].starts_line) continue;
        const PixelBox a = scaled({words[i - 1].left, words[i - 1].top, words[i - 1].right, words[i - 1].bottom}, scale);
        const PixelBox b = scaled({words[i].left, words[i].top, words[i].right, words[i].bottom}, scale);
        const int top = std::max(0, std::min(a.top, b.top)), bottom = std::min(h, std::max(a.bottom, b.bottom));
        if (bottom <= top || b.left <= a.left) continue;
        // Ink: halfway from white to the darkest of the height before the second word (the end
        // of the name and its underscore, in the name's colour, which can be paler than the words
        // after it).
        int darkest = 255;
        for (int y = top; y < bottom; ++y) {
            for (int x = std::max({0, a.left, std::min(a.right, b.left) - (bottom - top)}); x < std::min(w, b.left); ++x) {
                darkest = std::min<int>(darkest, at(x, y));
            }
        }
        const int threshold = (darkest + 3 * 255) / 4;
        const auto ink = [&](int x, int y) { return at(x, y) < threshold; };
        // The letters' own rows: the rows with ink that hold the most of it together (a row
        // without ink between them allowed), for the boxes Tesseract gives may be taller and
        // reach the next line.
        const int low_end = std::min(h, bottom + (bottom - top) / 3);
        std::vector<int> row_ink(static_cast<std::size_t>(low_end - top), 0);
        for (int y = top; y < low_end; ++y) {
            for (int x = std::max(0, a.left); x < std::min(w, b.right); ++x) row_ink[static_cast<std::size_t>(y - top)] += ink(x, y);
        }
        int ink_top = 0, ink_bottom = 0, most = 0;
        for (int y = top; y < low_end;) {
            if (row_ink[static_cast<std::size_t>(y - top)] == 0) {
                ++y;
                continue;
            }
            int end = y, sum = 0;
            for (int gap = 0; end < low_end && gap <= scale; ++end) {
                const int count = row_ink[static_cast<std::size_t>(end - top)];
                gap = count == 0 ? gap + 1 : 0;
                sum += count;
            }
            while (row_ink[static_cast<std::size_t>(end - 1 - top)] == 0) --end;
            if (sum > most) {
                most = sum;
                ink_top = y;
                ink_bottom = end;
            }
            y = end;
        }
        const int height = ink_bottom - ink_top;
        if (height < 5 * scale) continue;
        // The baseline: the lowest row of the letters' bodies within the boxes, where a third as
        // much ink as in the fullest row still lies (descenders and an underscore hold less).
        const int fullest = *std::max_element(row_ink.begin() + (ink_top - top), row_ink.begin() + (ink_bottom - top));
        int baseline = ink_top;
        for (int y = ink_top; y < std::min(ink_bottom, bottom); ++y) {
            if (row_ink[static_cast<std::size_t>(y - top)] * 3 >= fullest) baseline = y + 1;
        }
        const int body = baseline - ink_top;
        if (body < 4 * scale) continue;
        // Columns whose ink is a thin run from the lowest quarter of the letters' bodies down
        // (an underscore can lie apart from the letters), with nothing in the bodies' middle
        // above it, within a height of the gap between the boxes either way (the boxes of words
        // that Tesseract split inside one piece of ink overlap, and where it put the stroke
        // varies; a name's own underscore lies further in); consecutive ones as long as an
        // underscore (a descender's tail is shorter), and longer than twice as thick (a full
        // stop is not), make one.
        const int middle_top = ink_top + body / 3, low_top = baseline - body / 4;
        const int thin = std::max(2 * scale, (body + 3) / 4), needed = std::max(2 * scale, body * 3 / 10);
        int run = 0, thickest = 0;
        const int gap_left = std::min(a.right, b.left), gap_right = std::max(a.right, b.left);
        for (int x = std::max({0, a.left, gap_left - height}); x < std::min({w, b.right, gap_right + height}); ++x) {
            int rows = 0;
            bool above = false;
            for (int y = middle_top; y < std::min(low_end, ink_bottom + body / 4); ++y) {
                if (!ink(x, y)) continue;
                above = above || y < low_top;
                ++rows;
            }
            const bool low = rows > 0 && rows <= thin && !above;
            run = low ? run + 1 : 0;
            thickest = low ? std::max(thickest, rows) : 0;
            if (run >= needed && run >= 2 * thickest) {
                words[i].underscore_before = true;
                break;
            }
        }
    }
}

ChosenReading read_best(const GreyImage& grey, const LineGrounds& grounds, const ReadPicture& read,
                        const FindsText& finds_text, const ReaderTuning& tuning) {
    ChosenReading best = choose_reading(grey, grounds, read, finds_text, tuning);
    if (best.stopped || best.words.empty()) return best;
    // The picture that was read, where the icons and underscores are looked for as Tesseract saw
    // them.
    GreyImage picture = prepared_picture(best.preparation.by_line_ground ? grounds.picture : grey, best.preparation, tuning);
    const int scale = std::max(1, static_cast<int>(picture.width / std::max(1u, grey.width)));
    if (const auto icons = icons_at_line_starts(picture, scale, best.words, tuning); !icons.empty()) {
        picture = without_boxes(std::move(picture), icons);
        auto words = read(picture);
        ++best.readings;
        if (!words) {
            best.stopped = true;
            return best;
        }
        std::vector<PixelBox> in_capture;
        for (const PixelBox& icon : icons) {
            in_capture.push_back({icon.left / scale, icon.top / scale, (icon.right + scale - 1) / scale,
                                  (icon.bottom + scale - 1) / scale});
        }
        best.words = surer_lines(best.words, *words, in_capture);
        best.confidence = mean_confidence(best.words);
    }
    mark_underscores(best.words, picture, scale);
    return best;
}

std::string with_name_underscore(const std::vector<LineWord>& words) {
    // The name's words: after a tag in brackets, up to the first of the line's first three words
    // that ends with ':'.
    std::size_t start = 0;
    const auto bracketed = [](const std::string& word) {
        return word.size() > 1 && std::string_view("[<(").find(word.front()) != std::string_view::npos &&
               std::string_view("]>)").find(word.back()) != std::string_view::npos;
    };
    while (start < words.size() && start < 2 && bracketed(words[start].text)) ++start;
    std::size_t end = start;
    while (end < words.size() && end < 3 && !(words[end].text.size() > 1 && words[end].text.back() == ':')) ++end;
    const bool named = end < std::min<std::size_t>(words.size(), 3);
    // Tesseract also reads the stroke as a comma where it is short (unsmoothed and small fonts),
    // and a name's last part is mostly digits or one capital: a name of one word, a comma, and
    // such a part ("Öykü, 42:") is that name.
    const auto name_tail = [](const std::string& word) {
        const std::string_view part(word.data(), word.size() - 1);
        return !part.empty() && (part.find_first_not_of("0123456789") == std::string_view::npos ||
                                 (part.size() == 1 && part[0] >= 'A' && part[0] <= 'Z'));
    };
    const bool comma_read = named && end == start + 1 && words[start].text.size() > 1 &&
                            words[start].text.back() == ',' && name_tail(words[end].text);
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const bool underscore = named && i > start && i <= end && (words[i].underscore_before || (comma_read && i == end));
        if (underscore && !joined.empty() && (joined.back() == ',' || joined.back() == '.')) joined.pop_back();
        if (i > 0) joined += underscore ? "_" : " ";
        joined += words[i].text;
    }
    return joined;
}

std::vector<std::string> keep_confident_words(const std::vector<RecognizedWord>& words, bool bar_is_i,
                                              const ReaderTuning& tuning) {
    std::vector<std::vector<LineWord>> lines;
    bool line_open = false, underscore = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        RecognizedWord word = words[i];
        if (word.starts_line) line_open = false;
        underscore = (underscore && !word.starts_line) || word.underscore_before;
        const bool between = line_open && i + 1 < words.size() && !words[i + 1].starts_line;
        if (bar_is_i && between && word.text == "|") word = {"I", word.confidence, word.starts_line, true};
        const auto [alphabetic, digits] = letters_of(word.text);
        const int letters = alphabetic + digits;
        if (letters == 0) {
            // Symbols that chats write alone ("* Mira waves", "+ 1") and a dash between two words
            // ("Mira - wait") read with certainty stay; a panel's edge reads as a dash at a
            // line's end.
            const bool symbol = is_chat_symbol(word.text) || (between && is_dash(word.text));
            if (!(symbol && word.confidence >= tuning.confidence_gate)) {
                underscore = underscore || (between && word.text.find_first_not_of('_') == std::string::npos);
                continue;
            }
        } else if (letters <= 2 && word.confidence < tuning.word_confidence_floor && !word.known) {
            continue;
        }
        if (!line_open) lines.emplace_back();
        lines.back().push_back({word.text, line_open && underscore});
        line_open = true;
        underscore = false;
    }
    std::vector<std::string> texts;
    for (const auto& line : lines) texts.push_back(with_name_underscore(line));
    return texts;
}

std::vector<KeptLine> keep_confident_lines(const std::vector<RecognizedWord>& words, bool bar_is_i,
                                           const ReaderTuning& tuning) {
    std::vector<KeptLine> lines;
    for (std::size_t first = 0; first < words.size();) {
        std::size_t end = first + 1;
        while (end < words.size() && !words[end].starts_line) ++end;
        const std::vector<RecognizedWord> line(words.begin() + static_cast<std::ptrdiff_t>(first),
                                               words.begin() + static_cast<std::ptrdiff_t>(end));
        first = end;
        auto kept = keep_confident_words(line, bar_is_i, tuning);
        if (kept.empty()) continue;
        KeptLine out{std::move(kept.front()), line.front().left, line.front().top, line.front().right,
                     line.front().bottom, false};
        bool known_word = false;
        for (const RecognizedWord& word : line) {
            out.left = std::min(out.left, word.left);
            out.top = std::min(out.top, word.top);
            out.right = std::max(out.right, word.right);
            out.bottom = std::max(out.bottom, word.bottom);
            const auto [alphabetic, digits] = letters_of(word.text);
            known_word = known_word || (word.known && alphabetic + digits >= 2);
        }
        const float confidence = mean_confidence(line);
        out.sure = confidence >= tuning.confidence_floor && (confidence >= tuning.confidence_gate || known_word);
        lines.push_back(std::move(out));
    }
    return lines;
}

}  // namespace glimtra::recipe
