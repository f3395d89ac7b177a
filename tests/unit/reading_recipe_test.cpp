#include "platform/recognition/reading_recipe.hpp"

#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace glimtra::recipe {
namespace {

const ReaderTuning TUNING;

// A ground of one grey with a few thin "strokes" of another: text covers the smaller part.
GreyImage strokes(std::uint8_t ground, std::uint8_t ink, std::uint32_t width = 40, std::uint32_t height = 12) {
    GreyImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height, ground)};
    for (std::uint32_t y = 3; y < 9; ++y) {
        for (std::uint32_t x = 4; x < width - 4; x += 5) image.pixels[y * width + x] = ink;
    }
    return image;
}

TEST(ReadingRecipe, PolarityFollowsTheSmallerClass) {
    struct Case {
        const char* name;
        GreyImage image;
        bool light_on_dark;
    };
    const Case cases[] = {
        {"white text on black", strokes(0, 255), true},
        {"pale text on a dark panel", strokes(40, 200), true},
        {"black text on white", strokes(255, 0), false},
        {"dark text on a light panel", strokes(230, 60), false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_light_on_dark(c.image), c.light_on_dark) << c.name;

    // Otsu's threshold separates the two greys.
    const GreyImage two = strokes(40, 200);
    const std::uint8_t t = otsu_threshold(two);
    EXPECT_GE(t, 40);
    EXPECT_LT(t, 200);
}

TEST(ReadingRecipe, GreyByLumaAndContrast) {
    const std::vector<std::uint8_t> bgra = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 9, 9, 9, 255};
    const GreyImage grey = grey_from_bgra(bgra.data(), 4, 1);
    EXPECT_EQ(grey.pixels, (std::vector<std::uint8_t>{76, 149, 29, 9}));  // red, green, blue, grey
    EXPECT_TRUE(has_contrast(grey));
    EXPECT_FALSE(has_contrast(GreyImage{3, 1, {100, 110, 123}}));
    EXPECT_FALSE(has_contrast(GreyImage{}));
    // A ramp over the whole range has contrast but no edge; one sharp step is an edge.
    GreyImage ramp{128, 2, {}};
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 128; ++x) ramp.pixels.push_back(static_cast<std::uint8_t>(2 * x + row));
    }
    EXPECT_TRUE(has_contrast(ramp));
    EXPECT_FALSE(has_edges(ramp));
    EXPECT_TRUE(has_edges(GreyImage{3, 1, {100, 100, 124}}));
    EXPECT_TRUE(has_edges(GreyImage{1, 2, {100, 124}}));
    EXPECT_FALSE(has_edges(GreyImage{3, 1, {100, 110, 123}}));
    EXPECT_FALSE(has_edges(GreyImage{}));
}

TEST(ReadingRecipe, EnlargingKeepsFlatAreasAndEdges) {
    GreyImage image{4, 2, {10, 10, 200, 200, 10, 10, 200, 200}};
    const GreyImage big = enlarge_twice(image);
    ASSERT_EQ(big.width, 8u);
    ASSERT_EQ(big.height, 4u);
    for (std::uint32_t y = 0; y < 4; ++y) {
        EXPECT_EQ(big.pixels[y * 8], 10);
        EXPECT_EQ(big.pixels[y * 8 + 7], 200);
        EXPECT_LT(big.pixels[y * 8 + 3], big.pixels[y * 8 + 4]);  // the edge stays where it was
    }
}

TEST(ReadingRecipe, FlatteningKeepsStrokesAndDropsTheGround) {
    // Dark strokes on a ground that brightens from left to right: the strokes stay dark, the
    // ground becomes white whatever its grey.
    GreyImage image = strokes(0, 0, 60, 20);
    for (std::uint32_t y = 0; y < 20; ++y) {
        for (std::uint32_t x = 0; x < 60; ++x) {
            auto& v = image.pixels[y * 60 + x];
            v = (y >= 3 && y < 9 && x >= 4 && x < 56 && (x - 4) % 5 == 0) ? static_cast<std::uint8_t>(x) : static_cast<std::uint8_t>(120 + 2 * x);
        }
    }
    const GreyImage flat = flatten_background(image);
    EXPECT_GE(flat.pixels[15 * 60 + 2], 250);
    EXPECT_GE(flat.pixels[15 * 60 + 50], 250);
    EXPECT_LT(flat.pixels[5 * 60 + 9], 140);
    EXPECT_LT(flat.pixels[5 * 60 + 49], 140);
}

TEST(ReadingRecipe, OutlinedLettersAreFilledPlainStrokesAreNot) {
    // A light ground of two greys; a 2 x 8 white bar inside a 1-pixel black outline (an outlined
    // "l"), and a plain black stroke of 1 x 8 that encloses nothing.
    constexpr std::uint32_t W = 30, H = 16;
    GreyImage image{W, H, std::vector<std::uint8_t>(W * H)};
    for (std::uint32_t i = 0; i < W * H; ++i) image.pixels[i] = (i / 3) % 2 ? 200 : 230;
    const auto at = [&](std::uint32_t x, std::uint32_t y) -> std::uint8_t& { return image.pixels[y * W + x]; };
    for (std::uint32_t y = 3; y <= 12; ++y) {
        for (std::uint32_t x = 9; x <= 12; ++x) at(x, y) = 10;
    }
    for (std::uint32_t y = 4; y <= 11; ++y) at(10, y) = at(11, y) = 255;
    for (std::uint32_t y = 4; y <= 11; ++y) at(20, y) = 10;

    const OutlineFill fill = fill_outlined(image);
    EXPECT_NEAR(fill.enclosed_share, 16.0 / 32, 1e-9);  // the bar over the outline and the stroke
    for (std::uint32_t y = 0; y < H; ++y) {
        for (std::uint32_t x = 0; x < W; ++x) {
            const bool bar = (x == 10 || x == 11) && y >= 4 && y <= 11;
            EXPECT_EQ(fill.picture.pixels[y * W + x], bar ? 0 : 255) << x << ", " << y;
        }
    }
    EXPECT_EQ(fill_outlined(strokes(255, 0)).enclosed_share, 0);

    // A winding passage from the top edge, down, up and down again, is reached from the edge all
    // the way; only the closed cell at the right is enclosed.
    const char* maze[] = {
        "#.#######",
        "#.#...###",
        "#.#.#.#.#",
        "#...#.###",
        "#########",
    };
    GreyImage winding{9, 5, {}};
    for (const char* row : maze) {
        for (const char* c = row; *c; ++c) winding.pixels.push_back(*c == '#' ? 0 : 250);
    }
    const OutlineFill cell = fill_outlined(winding);
    for (std::uint32_t i = 0; i < 45; ++i) EXPECT_EQ(cell.picture.pixels[i], i == 2 * 9 + 7 ? 0 : 255) << i;
}

TEST(ReadingRecipe, GroundSpreadAndClipping) {
    // Dark text (20) on a ground (130) with a drop shadow lighter than the ground (240).
    GreyImage shadowed = strokes(130, 20, 40, 12);
    for (std::uint32_t y = 4; y < 10; ++y) {
        for (std::uint32_t x = 5; x < 36; x += 5) shadowed.pixels[y * 40 + x] = 240;
    }
    EXPECT_GT(ground_spread(shadowed), TUNING.busy_ground_spread);
    clip_to_ground(shadowed);
    EXPECT_EQ(shadowed.pixels[0], 255);           // the ground is white
    EXPECT_EQ(shadowed.pixels[5 * 40 + 5], 255);  // so is the shadow
    EXPECT_EQ(shadowed.pixels[5 * 40 + 4], 20 * 255 / 130);

    EXPECT_EQ(ground_spread(strokes(230, 60)), 0);  // a plain panel
}

TEST(ReadingRecipe, ReadingPictureIsDarkTextOnWhiteTwiceTheSize) {
    struct Case {
        const char* name;
        GreyImage image;
        bool fill = false;
    };
    GreyImage outlined = strokes(0, 0, 40, 12);  // white bars in black outlines on a light ground
    for (std::uint32_t y = 0; y < 12; ++y) {
        for (std::uint32_t x = 0; x < 40; ++x) {
            const bool ring = y >= 2 && y <= 9 && x >= 3 && x < 36 && (x - 3) % 6 < 4;
            const bool inside = ring && y >= 3 && y <= 8 && ((x - 3) % 6 == 1 || (x - 3) % 6 == 2);
            outlined.pixels[y * 40 + x] = inside ? 250 : ring ? 5 : static_cast<std::uint8_t>(190 + x % 3 * 20);
        }
    }
    GreyImage busy = strokes(0, 0, 40, 12);  // dark strokes on a bright ground of blotches
    for (std::uint32_t i = 0; i < busy.pixels.size(); ++i) {
        const std::uint32_t x = i % 40, y = i / 40;
        const bool stroke = y >= 3 && y < 9 && x >= 4 && x < 36 && (x - 4) % 5 == 0;
        busy.pixels[i] = stroke ? 30 : static_cast<std::uint8_t>((x / 4 + y / 3) % 3 == 0 ? 140 : 170 + (x * 13 + y * 7) % 80);
    }
    ASSERT_GE(ground_spread(busy), TUNING.busy_ground_spread);
    const Case cases[] = {
        {"white text on black", strokes(0, 255)},
        {"dark text on a light panel", strokes(230, 60)},
        {"outlined white text", outlined, true},
        {"dark text on a busy bright ground", busy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GreyImage picture = prepared_picture(c.image, {is_light_on_dark(c.image), c.fill});
        ASSERT_EQ(picture.width, 2 * c.image.width);
        ASSERT_EQ(picture.height, 2 * c.image.height);
        EXPECT_EQ(picture.pixels[0], 255);  // the corner is ground
        const auto darkest = *std::min_element(picture.pixels.begin(), picture.pixels.end());
        EXPECT_LT(darkest, 128);
    }
    // On the busy ground only the strokes stay dark: every blotch is flattened to light grey.
    const GreyImage flattened = prepared_picture(busy, {false, false});
    for (std::uint32_t i = 0; i < busy.pixels.size(); ++i) {
        const std::uint32_t x = i % 40, y = i / 40;
        const bool stroke = busy.pixels[i] == 30;
        const std::uint8_t value = flattened.pixels[(2 * y) * 80 + 2 * x];
        if (stroke) {
            EXPECT_LT(value, 128) << x << ", " << y;
        } else if (x > 0 && x + 1 < 40 && busy.pixels[i - 1] != 30 && busy.pixels[i + 1] != 30) {
            EXPECT_GT(value, 160) << x << ", " << y;
        }
    }
    // The outlined letters are what stays dark, not their outlines.
    const GreyImage filled = prepared_picture(outlined, {false, true});
    EXPECT_LT(filled.pixels[(2 * 5 + 1) * 80 + 2 * 4 + 1], 60);   // inside the first bar
    EXPECT_GT(filled.pixels[(2 * 5 + 1) * 80 + 2 * 3 + 0], 200);  // its outline
}

// A reader that is as sure of a picture as its dark pixels match the true letters (`ink`, at the
// capture's size; the picture it gets is twice as large): the better a preparation shows the
// letters, the surer the reading, as with Tesseract.
struct InkJudge {
    const std::vector<bool>& ink;
    std::uint32_t width;
    std::vector<float> confidences;

    std::optional<std::vector<RecognizedWord>> operator()(const GreyImage& picture) {
        std::size_t both = 0, either = 0;
        for (std::uint32_t y = 0; y < picture.height; ++y) {
            for (std::uint32_t x = 0; x < picture.width; ++x) {
                const bool dark = picture.pixels[y * picture.width + x] < 128;
                const bool letter = ink[(y / 2) * width + x / 2];
                both += dark && letter;
                either += dark || letter;
            }
        }
        confidences.push_back(either ? 100.0f * static_cast<float>(both) / static_cast<float>(either) : 0.0f);
        return std::vector<RecognizedWord>{{"word", confidences.back(), true}};
    }
};

constexpr std::uint32_t W = 48, H = 14;

// Thin light rings ("o" of an unsmoothed small font) on a flat dark panel; `ink` marks them.
GreyImage thin_rings(std::vector<bool>& ink) {
    ink.assign(W * H, false);
    GreyImage thin{W, H, std::vector<std::uint8_t>(W * H, 30)};
    for (std::uint32_t x0 = 3; x0 + 6 < W; x0 += 8) {
        for (std::uint32_t y = 3; y <= 10; ++y) {
            for (std::uint32_t x = x0; x <= x0 + 5; ++x) {
                const bool ring = y == 3 || y == 10 || x == x0 || x == x0 + 5;
                ink[y * W + x] = ring;
                if (ring) thin.pixels[y * W + x] = 220;
            }
        }
    }
    return thin;
}

// Gives every 16th pixel of the bright ground a grey of its own, as a scene or a smoothed ground
// has many greys that each cover only a few pixels: the picture is no longer drawn in a few flat
// greys, so its reading starts with A.
void spread_ground_greys(GreyImage& image) {
    for (std::size_t i = 0; i < image.pixels.size(); i += 16) {
        if (image.pixels[i] >= 170 && image.pixels[i] <= 250) image.pixels[i] = static_cast<std::uint8_t>(171 + i / 16 % 79);
    }
    ASSERT_FALSE(few_greys(image));
}

// A BGRA picture of lines of bars, each line on a ground of its own (a bubble: the picture's
// `window` colour shows around it and between lines): {ground, ink, name_ink} per line, the name's
// ink for its first bars (a coloured name). `ink` marks the bars at the capture's size.
struct ColourLine {
    std::array<std::uint8_t, 3> ground, ink, name_ink;
};
std::vector<std::uint8_t> colour_lines(const std::vector<ColourLine>& lines, std::array<std::uint8_t, 3> window,
                                       std::uint32_t width, std::vector<bool>& ink) {
    const std::uint32_t height = static_cast<std::uint32_t>(lines.size()) * 16;
    std::vector<std::uint8_t> bgra(std::size_t{width} * height * 4);
    ink.assign(std::size_t{width} * height, false);
    for (std::uint32_t y = 0; y < height; ++y) {
        const ColourLine& line = lines[y / 16];
        const std::uint32_t row = y % 16;
        for (std::uint32_t x = 0; x < width; ++x) {
            const bool bubble = row >= 2 && row <= 14 && x >= 1 && x + 2 < width;
            const bool bar = row >= 4 && row <= 11 && x >= 4 && x % 5 < 2 && x + 4 < width;
            ink[std::size_t{y} * width + x] = bar;
            const auto& c = bar ? (x < width / 3 ? line.name_ink : line.ink) : bubble ? line.ground : window;
            std::uint8_t* p = &bgra[(std::size_t{y} * width + x) * 4];
            p[0] = c[2], p[1] = c[1], p[2] = c[0], p[3] = 255;
        }
    }
    return bgra;
}

TEST(ReadingRecipe, EachLineIsSeenAgainstItsOwnGround) {
    constexpr std::uint32_t width = 60;
    using Rgb = std::array<std::uint8_t, 3>;
    const Rgb light{235, 235, 240}, dark{30, 60, 140}, black{20, 20, 20}, white{245, 245, 245};
    const Rgb panel{200, 200, 200}, orange{235, 140, 30};  // as bright as the panel, near enough
    const Rgb terminal{12, 12, 12}, grey{180, 180, 180}, red{190, 24, 24};
    const struct {
        const char* name;
        std::vector<ColourLine> lines;
        Rgb window;
        bool mixed, hidden;
    } cases[] = {
        {"bubbles of both polarities", {{light, black, black}, {dark, white, white}, {light, black, black}}, white, true, false},
        {"an orange name on a grey panel", {{panel, black, orange}, {panel, black, black}}, panel, false, true},
        {"a red name on a black terminal", {{terminal, grey, red}}, terminal, false, true},
        {"grey text on a panel", {{panel, black, black}, {panel, black, black}}, panel, false, false},
    };
    for (const auto& c : cases) {
        std::vector<bool> ink;
        const std::vector<std::uint8_t> bgra = colour_lines(c.lines, c.window, width, ink);
        const auto height = static_cast<std::uint32_t>(c.lines.size()) * 16;
        const LineGrounds grounds = line_grounds(bgra.data(), width, height);
        EXPECT_EQ(grounds.mixed_polarity, c.mixed) << c.name;
        EXPECT_EQ(grounds.hidden_colour, c.hidden) << c.name;
        // G shows every bar of every line dark, whatever the colours; a reader sure of it
        // (here: as sure as it sees the bars) reads G first and takes it.
        const GreyImage g = prepared_picture(grounds.picture, Preparation::by_line_grounds());
        std::size_t lost = 0;
        for (std::uint32_t y = 0; y < g.height; ++y) {
            for (std::uint32_t x = 0; x < g.width; ++x) lost += ink[(y / 2) * width + x / 2] && g.pixels[y * g.width + x] >= 128;
        }
        EXPECT_LE(lost, static_cast<std::size_t>(std::count(ink.begin(), ink.end(), true)) / 10) << c.name;
        if (!c.mixed && !c.hidden) continue;
        const auto sees_the_bars = [&](const GreyImage& picture) -> std::optional<std::vector<RecognizedWord>> {
            std::size_t seen = 0, all = 0;
            for (std::uint32_t y = 0; y < picture.height; ++y) {
                for (std::uint32_t x = 0; x < picture.width; ++x) {
                    const bool bar = ink[(y / 2) * width + x / 2];
                    all += bar;
                    seen += bar && picture.pixels[y * picture.width + x] < 128;
                }
            }
            return std::vector<RecognizedWord>{{"word", 100.0f * static_cast<float>(seen) / static_cast<float>(all), true}};
        };
        const ChosenReading chosen = read_best(grey_from_bgra(bgra.data(), width, height), grounds, sees_the_bars);
        EXPECT_EQ(chosen.preparation, Preparation::by_line_grounds()) << c.name;
        EXPECT_GE(chosen.confidence, TUNING.confidence_gate) << c.name;
        EXPECT_EQ(chosen.readings, 1) << c.name;
    }
}

TEST(ReadingRecipe, ConfidenceChoosesThePreparation) {
    std::vector<bool> ink;
    {
        // The rings' holes are large next to their ink, as outlined letters' are, but they are
        // read unfilled.
        const GreyImage thin = thin_rings(ink);
        GreyImage dark_on_light = thin;
        invert(dark_on_light);
        ASSERT_GT(fill_outlined(dark_on_light).enclosed_share, TUNING.outlined_share);
        ASSERT_TRUE(few_greys(thin));
        InkJudge judge{ink, W, {}};
        const ChosenReading chosen = read_best(thin, std::ref(judge));
        EXPECT_EQ(chosen.readings, 1);
        EXPECT_TRUE(chosen.preparation.soften);  // hard-edged: E is read first
        EXPECT_FALSE(chosen.preparation.fill);
        EXPECT_TRUE(chosen.preparation.invert);
        EXPECT_GE(chosen.confidence, TUNING.confidence_gate);
        EXPECT_FALSE(chosen.words.empty());
    }
    {
        // Light letters (3 x 8 bars) in dark outlines on a bright busy ground with dark patches:
        // the outlines and patches are the smaller class, so the likelier polarity is wrong.
        std::fill(ink.begin(), ink.end(), false);
        GreyImage busy{W, H, std::vector<std::uint8_t>(W * H)};
        for (std::uint32_t y = 0; y < H; ++y) {
            for (std::uint32_t x = 0; x < W; ++x) {
                busy.pixels[y * W + x] = static_cast<std::uint8_t>((x / 3 + y / 2) % 4 == 0 ? 70 : 170 + (x * 7 + y * 3) % 5 * 20);
            }
        }
        for (std::uint32_t x0 = 2; x0 + 5 < W; x0 += 7) {
            for (std::uint32_t y = 2; y <= 11; ++y) {
                for (std::uint32_t x = x0; x <= x0 + 4; ++x) {
                    const bool body = y >= 3 && y <= 10 && x > x0 && x < x0 + 4;
                    ink[y * W + x] = body;
                    busy.pixels[y * W + x] = body ? 255 : 10;
                }
            }
        }
        spread_ground_greys(busy);
        ASSERT_FALSE(is_light_on_dark(busy));
        InkJudge judge{ink, W, {}};
        judge(prepared_picture(busy, {false, false}));
        EXPECT_LT(judge.confidences.front(), TUNING.confidence_floor);  // A shows hollow outlines
        // The outlines enclose much: the filled preparation is read next.
        const ChosenReading chosen = read_best(busy, std::ref(judge));
        EXPECT_EQ(chosen.readings, 2);
        EXPECT_TRUE(chosen.preparation.fill);
        EXPECT_GE(chosen.confidence, TUNING.confidence_gate);
        // The chosen picture shows the letters dark on light.
        const GreyImage picture = prepared_picture(busy, chosen.preparation);
        std::size_t dark_letters = 0, light_ground = 0, letters = 0, ground = 0;
        for (std::uint32_t i = 0; i < picture.pixels.size(); ++i) {
            const bool letter = ink[(i / picture.width / 2) * W + (i % picture.width) / 2];
            (letter ? letters : ground) += 1;
            (letter ? dark_letters : light_ground) += (picture.pixels[i] < 128) == letter;
        }
        EXPECT_GT(dark_letters, letters * 8 / 10);
        EXPECT_GT(light_ground, ground * 8 / 10);
    }
}

TEST(ReadingRecipe, DarkTextAmongLighterMarksKeepsOnlyTheText) {
    // Dark strokes (20) between lighter dark marks (80) on a bright ground (170 to 250), as dark
    // chat text on a patterned ground: A reads the marks with the text, D only the text.
    std::vector<bool> ink(W * H, false);
    GreyImage marked{W, H, std::vector<std::uint8_t>(W * H)};
    for (std::uint32_t y = 0; y < H; ++y) {
        for (std::uint32_t x = 0; x < W; ++x) {
            const bool text = y >= 4 && y <= 10 && (x % 6 == 2 || x % 6 == 3);
            const bool mark = !text && (y < 3 || y > 11) && x % 3 == 0;
            ink[y * W + x] = text;
            marked.pixels[y * W + x] = text ? 20 : mark ? 80 : static_cast<std::uint8_t>(170 + (x * 7 + y * 3) % 5 * 20);
        }
    }
    spread_ground_greys(marked);
    const GreyImage darkest = prepared_picture(marked, {false, false, true, true});
    for (std::uint32_t y = 0; y < H; ++y) {
        for (std::uint32_t x = 0; x < W; ++x) {
            const std::uint8_t value = darkest.pixels[(2 * y) * 2 * W + 2 * x];
            if (ink[y * W + x] && y > 4 && y < 10) {
                EXPECT_LT(value, 128) << x << ", " << y;
            } else if (marked.pixels[y * W + x] == 80) {
                EXPECT_GT(value, 200) << x << ", " << y;
            }
        }
    }
    InkJudge judge{ink, W, {}};
    judge(prepared_picture(marked, {false, false}));
    EXPECT_LT(judge.confidences.front(), TUNING.confidence_gate);  // A shows the marks as well
    const ChosenReading chosen = read_best(marked, std::ref(judge));
    EXPECT_EQ(chosen.readings, 2);
    EXPECT_TRUE(chosen.preparation.darkest);
    EXPECT_GE(chosen.confidence, TUNING.confidence_gate);
}

TEST(ReadingRecipe, SofteningRoundsHardEdgesAndKeepsTheGround) {
    // A black bar three pixels wide on white, as an unsmoothed stem enlarged.
    GreyImage bar{9, 5, std::vector<std::uint8_t>(45, 255)};
    for (std::uint32_t y = 0; y < 5; ++y) {
        for (std::uint32_t x = 3; x < 6; ++x) bar.pixels[y * 9 + x] = 0;
    }
    const GreyImage soft = softened(bar);
    ASSERT_EQ(soft.width, 9u);
    ASSERT_EQ(soft.height, 5u);
    const std::uint8_t row[] = {255, 255, 170, 85, 0, 85, 170, 255, 255};
    for (std::uint32_t y = 0; y < 5; ++y) {  // the picture's border stays ground (within a few levels)
        for (std::uint32_t x = 0; x < 9; ++x) EXPECT_NEAR(soft.pixels[y * 9 + x], row[x], 4) << x << ", " << y;
    }
}

TEST(ReadingRecipe, FloorMarginAndStop) {
    std::vector<bool> ink;
    GreyImage text = thin_rings(ink);  // light on dark in few greys, its rings enclose much: E, A, B, D
    for (std::size_t i = 0; i < text.pixels.size(); i += 2) {
        if (text.pixels[i] == 220) text.pixels[i] = 160;  // soft edges, so that D keeps some ink
    }
    struct Case {
        const char* name;
        std::vector<float> confidences;  // of E, A, B, D in turn; negative: the reading is stopped
        int readings;
        float confidence;
        bool words;
        bool stopped;
    };
    const Case cases[] = {
        {"junk everywhere", {30, 25, 39, 20}, 4, 30, false, false},  // the first stays: 39 is not 10 surer
        {"E at the gate", {75}, 1, 75, true, false},
        {"A surer at all than E, B and D not surer enough", {60, 62, 71, 50}, 4, 62, true, false},
        {"D clearly surer", {50, 45, 55, 90}, 4, 90, true, false},
        {"B reaches the gate", {50, 40, 80}, 3, 80, true, false},
        {"stopped in A", {50, -1}, 2, 50, true, true},
    };
    for (const auto& c : cases) {
        std::size_t turn = 0;
        const auto read = [&](const GreyImage&) -> std::optional<std::vector<RecognizedWord>> {
            const float confidence = c.confidences.at(turn++);
            if (confidence < 0) return std::nullopt;
            return std::vector<RecognizedWord>{{"word", confidence, true}};
        };
        const ChosenReading chosen = read_best(text, read);
        EXPECT_EQ(chosen.readings, c.readings) << c.name;
        EXPECT_EQ(chosen.confidence, c.confidence) << c.name;
        EXPECT_EQ(!chosen.words.empty(), c.words) << c.name;
        EXPECT_EQ(chosen.stopped, c.stopped) << c.name;
    }
    // Smoothed ink (in many greys, each rare) has no hard edges to soften: no E.
    GreyImage smooth = text;
    for (std::size_t i = 0; i < smooth.pixels.size(); ++i) {
        if (smooth.pixels[i] != 30) smooth.pixels[i] = static_cast<std::uint8_t>(130 + i * 7 % 120);
    }
    ASSERT_TRUE(few_greys(text));
    ASSERT_FALSE(few_greys(smooth));
    const auto unsure = [](const GreyImage&) -> std::optional<std::vector<RecognizedWord>> {
        return std::vector<RecognizedWord>{{"word", 30, true}};
    };
    EXPECT_EQ(read_best(smooth, unsure).readings, 3);  // A, B and D
    // A picture whose layout holds no text is not read at all, unless its layout at the
    // capture's size has text: then A alone is read (enlarged), and kept only when sure.
    struct LayoutCase {
        const char* name;
        bool small_layout;
        float confidence;  // of A
        int readings;
        bool words;
    };
    const LayoutCase layout_cases[] = {
        {"no text at either size", false, 99, 0, false},
        {"text at the capture's size, read sure", true, 90, 1, true},
        {"text at the capture's size, read unsure", true, 60, 1, false},
    };
    for (const auto& c : layout_cases) {
        std::vector<std::uint32_t> widths_read;
        const auto read = [&](const GreyImage& picture) -> std::optional<std::vector<RecognizedWord>> {
            widths_read.push_back(picture.width);
            return std::vector<RecognizedWord>{{"word", c.confidence, true}};
        };
        const auto layout = [&](const GreyImage& picture) { return c.small_layout && picture.width == text.width; };
        const ChosenReading chosen = read_best(text, read, layout);
        EXPECT_EQ(chosen.readings, c.readings) << c.name;
        EXPECT_EQ(!chosen.words.empty(), c.words) << c.name;
        for (const std::uint32_t width : widths_read) EXPECT_EQ(width, 2 * text.width) << c.name;
    }
    EXPECT_FLOAT_EQ(mean_confidence({{"a", 90, true}, {"b", 30, false}}), 60);
}

// White letters (2 x 7 bars, `ink`) with a dark drop shadow on a light grey panel: the shadow,
// not the letters, is the smaller Otsu class, so the likelier polarity shows the shadow.
GreyImage shadowed_letters(std::vector<bool>& ink) {
    ink.assign(W * H, false);
    GreyImage image{W, H, std::vector<std::uint8_t>(W * H, 190)};
    for (std::uint32_t y = 3; y <= 11; ++y) {
        for (std::uint32_t x = 0; x < W; ++x) {
            const bool letter = y <= 9 && x % 6 >= 2 && x % 6 <= 3;
            const bool shadow = !letter && y >= 4 && (x % 6 == 4 || (y == 10 && x % 6 >= 3 && x % 6 <= 4));
            ink[y * W + x] = letter;
            if (letter) image.pixels[y * W + x] = 250;
            if (shadow) image.pixels[y * W + x] = 20;
        }
    }
    return image;
}

TEST(ReadingRecipe, TheOtherPolarityCountsOnlyWithASureWord) {
    std::vector<bool> ink;
    const GreyImage shadowed = shadowed_letters(ink);
    ASSERT_FALSE(is_light_on_dark(shadowed));
    {
        // Read as by Tesseract: the letters shown dark make a sure reading of known words.
        InkJudge judge{ink, W, {}};
        const auto read = [&](const GreyImage& picture) {
            auto words = judge(picture);
            for (auto& word : *words) word = {"ponte", word.confidence, true, true};
            return words;
        };
        const ChosenReading chosen = read_best(shadowed, read);
        EXPECT_LT(*std::max_element(judge.confidences.begin(), judge.confidences.end() - 1), TUNING.confidence_floor);
        EXPECT_EQ(chosen.preparation, Preparation::other_polarity(false));
        EXPECT_GE(chosen.confidence, TUNING.confidence_gate);
        EXPECT_FALSE(chosen.words.empty());
    }
    // What the other polarity must read to count, and when it is read at all.
    struct Case {
        const char* name;
        std::vector<RecognizedWord> likelier;  // every reading of the likelier polarity
        std::vector<RecognizedWord> other;     // the reading of the other one
        int layout;  // 0: none given; 1: text only in C's look; 2: in no look; 3: only in A's at its size
        bool other_read;
        bool words;
    };
    const RecognizedWord low{"xq", 30, true}, unsure{"MOT", 50, true, true}, fragment{"ll", 95, true},
        sure{"ok", 95, true, true};
    const Case cases[] = {
        {"C reads a sure word of the language", {low}, {unsure, sure}, 0, true, true},
        {"C reads only unsure words", {low}, {unsure, unsure}, 0, true, false},
        {"C reads a sure fragment that is no word", {low}, {fragment, fragment}, 0, true, false},
        {"the likelier polarity above the floor", {{"word", 60, true}}, {sure}, 0, false, true},
        {"only C's layout has text", {}, {sure}, 1, true, true},
        {"no layout has text", {}, {sure}, 2, false, false},
        {"A's looks disagree, C sure", {low}, {sure}, 3, true, true},
        {"A's looks disagree, C with a sure word but unsure overall", {low}, {unsure, sure}, 3, true, false},
    };
    const GreyImage other = prepared_picture(shadowed, {true, false, true, true});
    for (const auto& c : cases) {
        bool other_read = false;
        const auto read = [&](const GreyImage& picture) -> std::optional<std::vector<RecognizedWord>> {
            if (picture.pixels != other.pixels) return c.likelier;
            other_read = true;
            return c.other;
        };
        const auto layout = [&](const GreyImage& picture) {
            return (c.layout == 1 && picture.pixels == other.pixels) || (c.layout == 3 && picture.width == shadowed.width);
        };
        const ChosenReading chosen = c.layout == 0 ? read_best(shadowed, read) : read_best(shadowed, read, layout);
        EXPECT_EQ(other_read, c.other_read) << c.name;
        EXPECT_EQ(!chosen.words.empty(), c.words) << c.name;
    }
}

TEST(ReadingRecipe, UnsureFragmentsAreDroppedUnsureWordsKept) {
    const std::vector<RecognizedWord> words = {
        {"[Kaya]:", 91, true}, {"fl|", 20, false}, {"firstiline", 30, false}, {"here", 96, false},
        {"FY", 31, true},  // a line of junk only
        {"see", 88, true}, {"u", 90, false}, {"--", 95, false},
    };
    EXPECT_EQ(keep_confident_words(words, false, ReaderTuning{.word_confidence_floor = 50}), (std::vector<std::string>{"[Kaya]: firstiline here", "see u"}));

    EXPECT_TRUE(keep_confident_words({{"P|", 12, true}, {"_", 30, false}, {"ça", 29, false}}).empty());
    EXPECT_EQ(keep_confident_words({{"çaç", 12, true}}), std::vector<std::string>{"çaç"});
    EXPECT_TRUE(keep_confident_words({}).empty());
}

TEST(ReadingRecipe, ShortRealWordsAndDashesBetweenWordsStay) {
    // "Sam: I need healing - I am at B": "I" and "12%" are unsure but known; the dash is sure and
    // between words; a dash at a line's end, an unsure one and an unknown fragment go.
    const std::vector<RecognizedWord> words = {
        {"Sam:", 93, true},   {"I", 21, false, true}, {"need", 95, false}, {"-", 91, false},
        {"12%", 25, false, true}, {"Al", 22, false}, {"-", 95, false},
        {"di", 27, true, true}, {"-", 60, false},     {"tutto", 90, false},
    };
    EXPECT_EQ(keep_confident_words(words), (std::vector<std::string>{"Sam: I need - 12%", "di tutto"}));

    // A lone bar between words is "I" in a language that has the word; at a line's end it is a
    // panel's edge and goes.
    const std::vector<RecognizedWord> bars = {
        {"Sam:", 95, true}, {"|", 85, false, true}, {"need", 95, false}, {"healing", 95, false}, {"|", 58, false, true},
    };
    EXPECT_EQ(keep_confident_words(bars, true), std::vector<std::string>{"Sam: I need healing"});
    EXPECT_EQ(keep_confident_words(bars, false), std::vector<std::string>{"Sam: need healing"});
}

TEST(ReadingRecipe, ChatSymbolsStayWhenSure) {
    const struct {
        std::vector<RecognizedWord> words;
        std::vector<std::string> kept;
    } cases[] = {
        {{{"*", 91, true}, {"Mira", 95, false}, {"waves", 96, false}}, {"* Mira waves"}},
        {{{"Kaya:", 93, true}, {"+", 88, false}, {"1", 90, false, true}, {"#", 80, false}, {"?", 85, false}},
         {"Kaya: + 1 # ?"}},
        {{{"*", 60, true}, {"Mira", 95, false}, {"+", 40, false}}, {"Mira"}},  // unsure: a panel's marks
        {{{"_", 95, true}, {"ok", 95, false}, {"|", 90, false}}, {"ok"}},  // not a chat symbol
    };
    for (const auto& c : cases) EXPECT_EQ(keep_confident_words(c.words), c.kept) << c.kept.front();
}

// A name's underscore, read as a space or a comma and a space, comes back where the picture shows
// its stroke (a word written "^" here follows one), and only in the name: the text alone cannot
// tell "Noor 5:" from "Wait 10:".
TEST(ReadingRecipe, NamesGetTheirUnderscoreBack) {
    const std::pair<const char*, const char*> cases[] = {
        {"Noor ^5: hi there", "Noor_5: hi there"},
        {"\u00d6yk\u00fc, ^42: ok", "\u00d6yk\u00fc_42: ok"},
        {"[Guild] Jonas ^K: go", "[Guild] Jonas_K: go"},
        {"xX ^Mira ^Xx: hi", "xX_Mira_Xx: hi"},   // a name of several words
        {"xX Mira Xx: hi", "xX Mira Xx: hi"},     // no stroke, no underscore
        {"Wait 10: go", "Wait 10: go"},           // text at a line's start
        {"Noor 5: hi", "Noor 5: hi"},
        {"Gra\u00e7a, 88: oi", "Gra\u00e7a_88: oi"},        // a short stroke read as a comma
        {"Sim, claro: vem", "Sim, claro: vem"},
        {"[Raid] ^Zed: go", "[Raid] Zed: go"},    // a tag ends before the name
        {"Kaya: ^42: left", "Kaya: 42: left"},    // the name ended before
        {"Sam ^42 is here", "Sam 42 is here"},    // no colon: no name
    };
    for (const auto& [line, expected] : cases) {
        std::vector<LineWord> words;
        for (std::size_t start = 0; start <= std::string_view(line).size();) {
            const std::string_view rest = std::string_view(line).substr(start);
            const std::string_view word = rest.substr(0, rest.find(' '));
            const bool stroke = word.starts_with('^');
            words.push_back({std::string(word.substr(stroke ? 1 : 0)), stroke});
            start += word.size() + 1;
        }
        EXPECT_EQ(with_name_underscore(words), expected) << line;
    }
}

// Where the stroke is: a low thin run between two words is an underscore; a space, a full stop
// and a descender's short tail are not.
TEST(ReadingRecipe, UnderscoresAreFoundBetweenWords) {
    GreyImage picture{140, 30, std::vector<std::uint8_t>(140 * 30, 255)};
    const auto paint = [&](int left, int right, int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) picture.pixels[static_cast<std::size_t>(y) * 140 + x] = 20;
        }
    };
    const auto letters = [&](int left, int right) {
        for (int x = left; x + 2 <= right; x += 4) paint(x, x + 2, 8, 22);  // strokes, baseline at 22
    };
    letters(4, 26), paint(26, 35, 23, 25), letters(36, 46);   // "Noor_5:"
    letters(56, 78), paint(79, 81, 20, 22);                   // "Wait." and a space
    letters(88, 100), paint(100, 103, 22, 25);                // a descender's tail
    letters(110, 130);
    std::vector<RecognizedWord> words = {{"Noor", 90, true, false, 4, 8, 26, 22}, {"5:", 90, false, false, 36, 8, 46, 22},
                                         {"Wait.", 90, false, false, 56, 8, 81, 22}, {"10", 90, false, false, 88, 8, 103, 25},
                                         {"go", 90, false, false, 110, 8, 130, 22}};
    mark_underscores(words, picture, 1);
    std::vector<bool> marked;
    for (const auto& word : words) marked.push_back(word.underscore_before);
    EXPECT_EQ(marked, (std::vector<bool>{false, true, false, false, false}));
}

// An icon before a name on the likelier polarity's path (no lines' grounds): the picture is read
// again with the icon painted over, and the line's start is taken from the surer reading. A blob
// that the engine reads surer with it stays.
TEST(ReadingRecipe, IconsBeforeANameAreNotReadAsLetters) {
    GreyImage grey{80, 30, std::vector<std::uint8_t>(80 * 30, 250)};
    const auto paint = [&](int left, int right, int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) grey.pixels[static_cast<std::size_t>(y) * 80 + x] = 30;
        }
    };
    paint(4, 16, 10, 22);                                          // the icon, a solid square
    for (int x = 21; x + 2 <= 60; x += 4) paint(x, x + 2, 8, 22);  // the name's strokes
    for (const bool sure_with_blob : {false, true}) {
        int readings = 0;
        const auto read = [&](const GreyImage& picture) -> std::optional<std::vector<RecognizedWord>> {
            ++readings;
            const int scale = static_cast<int>(picture.width / grey.width);
            const bool blob = picture.pixels[static_cast<std::size_t>(16 * scale) * picture.width + 10 * scale] < 128;
            const RecognizedWord name{"Ferhat:", 98, !blob, false, 21, 8, 60, 22};
            if (!blob) return std::vector<RecognizedWord>{name, {"hi", 98, false, true, 64, 8, 76, 22}};
            return std::vector<RecognizedWord>{{"W", sure_with_blob ? 99.0f : 30.0f, true, false, 4, 10, 16, 22}, name,
                                               {"hi", 98, false, true, 64, 8, 76, 22}};
        };
        const ChosenReading chosen = read_best(grey, read);
        EXPECT_EQ(readings, 2);
        EXPECT_EQ(keep_confident_words(chosen.words),
                  std::vector<std::string>{sure_with_blob ? "W Ferhat: hi" : "Ferhat: hi"});
    }
}

// The kept lines with where all their words lie, and whether the reading is sure of them: a
// panel's border and a pattern of the ground read unsurely and without a known word are not.
TEST(ReadingRecipe, KeptLinesCarryTheirBoxAndWhetherTheyAreSure) {
    const std::vector<RecognizedWord> words = {
        {"x——", 52, true, false, 2, 0, 40, 14},
        {"[Kaya]:", 91, true, false, 9, 20, 70, 36}, {"hello", 95, false, true, 76, 21, 120, 36},
        {"a", 40, true, true, 9, 40, 15, 52}, {"a", 38, false, true, 20, 40, 26, 52}, {"EZ", 66, false, false, 31, 39, 50, 52},
        {"gg", 80, true, false, 9, 60, 30, 74},
        {"Mira:", 60, true, false, 9, 80, 50, 96}, {"coming", 62, false, true, 56, 80, 110, 96},
        {"P|", 12, true, false, 0, 100, 9, 112},
    };
    const auto lines = keep_confident_lines(words);
    std::vector<std::string> texts;
    for (const KeptLine& line : lines) texts.push_back(line.text);
    EXPECT_EQ(texts, keep_confident_words(words));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_FALSE(lines[0].sure);
    EXPECT_TRUE(lines[1].sure);
    EXPECT_EQ((std::array{lines[1].left, lines[1].top, lines[1].right, lines[1].bottom}), (std::array{9, 20, 120, 36}));
    EXPECT_FALSE(lines[2].sure) << "known words of one letter only, and unsure";
    EXPECT_TRUE(lines[3].sure) << "no known word, but read at the gate";
    EXPECT_TRUE(lines[4].sure) << "unsure, with a known word";
}

}  // namespace
}  // namespace glimtra::recipe
