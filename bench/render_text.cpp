// Renders chat-style text into a PNG, for the recognition fixtures and benchmark captures.
//
//   glimtra-render-text OUT.png|OUT.jpg FONT PIXEL-HEIGHT BACKGROUND TEXT-FILE [EFFECTS]
//
// BACKGROUND is "rrggbb", "rrggbbaa", "scene" (a busy picture behind a translucent dark panel),
// "bright" (a busy bright picture, no panel), "panel:rrggbbaa" (a panel of that colour and
// opacity over a busy picture), "gradient" or "noise". In the text, "{rrggbb}" switches the
// colour of what follows, "{=rrggbb}" at the start of a line draws that line in a chat bubble of
// that colour (lines in bubbles are spaced apart, every second one indented), and "{#rrggbb}"
// draws a small icon of that colour (a disc or rounded square with a light mark inside) in
// the text; the text without these marks is written to OUT with the extension ".txt". EFFECTS, separated by commas: "shadow" (a dark drop shadow), "outline" (a dark
// outline), "mono" (unsmoothed glyphs, with dropout control), "frame" (a light frame around the
// panel), "scale125" (the finished picture enlarged 1.25 times, bilinear, as a scaled desktop
// shows it), "seed=N" (varies the busy pictures, gradients and noise), "q=N" (JPEG quality,
// default 40), "size=WxH" (the smallest picture, for pictures without text). A ".jpg" OUT is
// written as JPEG.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <optional>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "main/text/unicode_text.hpp"

namespace {

struct Colour {
    float r = 0, g = 0, b = 0, a = 1;
};

Colour parse_colour(const std::string& hex) {
    const auto byte = [&](std::size_t at) { return static_cast<float>(std::stoi(hex.substr(at, 2), nullptr, 16)) / 255.0f; };
    Colour c{byte(0), byte(2), byte(4), 1.0f};
    if (hex.size() >= 8) c.a = byte(6);
    return c;
}

struct Glyph {
    char32_t code;
    Colour colour;
};

// The code of an icon among the glyphs.
constexpr char32_t ICON = 0xE000;

std::vector<char32_t> decode(const std::string& s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const glimtra::Utf8Char c = glimtra::decode_utf8_at(s, i);
        out.push_back(c.value.value_or(U'\uFFFD'));
        i += c.length;
    }
    return out;
}

// Unsmoothed glyphs, drawn as a hinting rasteriser with dropout control draws them: a pixel is
// set where the glyph covers at least half of it, and where a stroke thinner than a pixel has
// none of the pixels it crosses in a row (or then in a column) set, the most covered of them
// is set, so that no stroke vanishes. Without that control, the 1-pixel stems of a 12-pixel font fall apart
// wherever they straddle two pixels.
std::vector<unsigned char> unsmoothed(const std::vector<unsigned char>& coverage, int width, int height) {
    std::vector<unsigned char> out(coverage.size());
    for (std::size_t i = 0; i < coverage.size(); ++i) out[i] = coverage[i] >= 128 ? 255 : 0;
    // Runs of touched pixels along rows (step 1) or columns (step `width`).
    const auto keep_thin_strokes = [&](int lines, int length, int line_step, int step) {
        for (int line = 0; line < lines; ++line) {
            for (int start = 0; start < length;) {
                const auto at = [&](int k) { return static_cast<std::size_t>(line * line_step + k * step); };
                if (coverage[at(start)] == 0) {
                    ++start;
                    continue;
                }
                int end = start, most = start, sum = 0;
                bool set = false;
                for (; end < length && coverage[at(end)] > 0; ++end) {
                    sum += coverage[at(end)];
                    set = set || out[at(end)] != 0;
                    if (coverage[at(end)] > coverage[at(most)]) most = end;
                }
                if (!set && sum >= 128) out[at(most)] = 255;
                start = end;
            }
        }
    };
    keep_thin_strokes(height, width, width, 1);
    keep_thin_strokes(width, height, 1, width);
    return out;
}

// The number after "NAME=" in the effects, or `otherwise`.
int effect_number(const std::string& effects, const std::string& name, int otherwise) {
    const std::size_t at = effects.find(name + "=");
    return at == std::string::npos ? otherwise : std::stoi(effects.substr(at + name.size() + 1));
}

// Busy pictures, varied by `seed`: sky, hills and blotches (`bright`: sunlit grass and stone).
Colour busy_picture(int x, int y, int width, int height, int seed, bool bright) {
    const float fx = static_cast<float>(x) / width, fy = static_cast<float>(y) / height;
    const float k = 1.0f + 0.37f * static_cast<float>(seed % 7), phase = 0.9f * static_cast<float>(seed % 11);
    if (bright) {
        Colour p{0.75f + 0.2f * std::sin(fx * 13.0f * k + phase), 0.8f + 0.15f * std::cos(fy * 7.0f + fx * 5.0f * k),
                 0.55f + 0.4f * fy, 1};
        if (std::sin(x * 0.31f * k + y * 0.07f) * std::cos(y * 0.27f + phase) > 0.55f) p = {0.55f, 0.6f, 0.35f, 1};
        return p;
    }
    Colour s{0.35f + 0.4f * fy, 0.55f + 0.3f * std::sin(fx * 9.0f * k + fy * 3.0f + phase), 0.8f - 0.5f * fy, 1};
    if (std::sin(x * 0.13f * k + phase) * std::cos(y * 0.21f) > 0.6f) s = {0.95f, 0.85f, 0.3f, 1};
    return s;
}

// Bilinear enlargement by `factor`.
std::vector<Colour> enlarge(const std::vector<Colour>& in, int width, int height, float factor, int& out_width,
                            int& out_height) {
    out_width = static_cast<int>(std::lround(width * factor));
    out_height = static_cast<int>(std::lround(height * factor));
    std::vector<Colour> out(static_cast<std::size_t>(out_width) * out_height);
    for (int y = 0; y < out_height; ++y) {
        const float sy = std::clamp((y + 0.5f) / factor - 0.5f, 0.0f, height - 1.0f);
        const int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, height - 1);
        const float ty = sy - y0;
        for (int x = 0; x < out_width; ++x) {
            const float sx = std::clamp((x + 0.5f) / factor - 0.5f, 0.0f, width - 1.0f);
            const int x0 = static_cast<int>(sx), x1 = std::min(x0 + 1, width - 1);
            const float tx = sx - x0;
            const auto at = [&](int px, int py) { return in[static_cast<std::size_t>(py) * width + px]; };
            const auto mix = [](const Colour& a, const Colour& b, float t) {
                return Colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
            };
            out[static_cast<std::size_t>(y) * out_width + x] = mix(mix(at(x0, y0), at(x1, y0), tx), mix(at(x0, y1), at(x1, y1), tx), ty);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::cerr << "usage: glimtra-render-text OUT.png|OUT.jpg FONT PIXEL-HEIGHT BACKGROUND TEXT-FILE [EFFECTS]\n";
        return 2;
    }
    const std::string out_path = argv[1];
    std::ifstream font_file(argv[2], std::ios::binary);
    const std::vector<unsigned char> font_data((std::istreambuf_iterator<char>(font_file)), {});
    const float pixel_height = std::stof(argv[3]);
    const std::string background = argv[4];
    std::ifstream text_file(argv[5], std::ios::binary);
    std::stringstream buffer;
    buffer << text_file.rdbuf();
    const std::string markup = buffer.str();
    const std::string effects = argc == 7 ? argv[6] : "";
    const bool shadow = effects.find("shadow") != std::string::npos;
    const bool outline = effects.find("outline") != std::string::npos;
    const bool mono = effects.find("mono") != std::string::npos;
    const bool frame = effects.find("frame") != std::string::npos;
    const bool scale125 = effects.find("scale125") != std::string::npos;
    const int seed = effect_number(effects, "seed", 0);
    const int quality = effect_number(effects, "q", 40);

    stbtt_fontinfo font;
    if (font_data.empty() || !stbtt_InitFont(&font, font_data.data(), stbtt_GetFontOffsetForIndex(font_data.data(), 0))) {
        std::cerr << "cannot read the font\n";
        return 1;
    }
    const float scale = stbtt_ScaleForPixelHeight(&font, pixel_height);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    const int line_height = static_cast<int>(std::ceil((ascent - descent + gap) * scale));

    // Lines of coloured glyphs, their bubbles, and the plain text.
    std::vector<std::vector<Glyph>> lines(1);
    std::vector<std::optional<Colour>> bubbles(1);
    std::string plain;
    Colour colour{0.9f, 0.9f, 0.9f, 1.0f};
    for (std::size_t i = 0; i < markup.size();) {
        if (markup[i] == '{' && i + 7 < markup.size() && markup[i + 7] == '}') {
            colour = parse_colour(markup.substr(i + 1, 6));
            i += 8;
            continue;
        }
        if (markup[i] == '{' && i + 8 < markup.size() && markup[i + 8] == '}' &&
            (markup[i + 1] == '=' || markup[i + 1] == '#')) {
            const Colour marked = parse_colour(markup.substr(i + 2, 6));
            if (markup[i + 1] == '=') bubbles.back() = marked;
            else lines.back().push_back({ICON, marked});
            i += 9;
            continue;
        }
        const std::size_t next = std::min(markup.find('{', i + 1), markup.size());
        const std::string piece = markup.substr(i, next - i);
        plain += piece;
        for (char32_t c : decode(piece)) {
            if (c == U'\n') {
                lines.emplace_back();
                bubbles.emplace_back();
            } else {
                lines.back().push_back({c, colour});
            }
        }
        i = next;
    }
    while (!plain.empty() && plain.back() == '\n') plain.pop_back();
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
        bubbles.pop_back();
    }

    const int pad = std::max(4, static_cast<int>(pixel_height / 2));
    const int icon_size = std::max(6, static_cast<int>(std::lround(pixel_height * 0.8f)));
    const bool in_bubbles = std::any_of(bubbles.begin(), bubbles.end(), [](const auto& b) { return b.has_value(); });
    // Bubbles: each line its own, `pad` around the text, lines `pad` apart, every second indented.
    const int pitch = in_bubbles ? line_height + 2 * pad : line_height;
    const auto indent = [&](std::size_t row) { return in_bubbles ? pad + static_cast<int>(row % 2) * 3 * pad : 0; };
    std::vector<int> line_widths;
    int width = 0;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const auto& line = lines[row];
        float x = 0;
        for (std::size_t k = 0; k < line.size(); ++k) {
            if (line[k].code == ICON) {
                x += static_cast<float>(icon_size + pad / 2);
                continue;
            }
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&font, static_cast<int>(line[k].code), &advance, &bearing);
            x += advance * scale;
            if (k + 1 < line.size()) x += scale * stbtt_GetCodepointKernAdvance(&font, static_cast<int>(line[k].code), static_cast<int>(line[k + 1].code));
        }
        line_widths.push_back(static_cast<int>(std::ceil(x)));
        width = std::max(width, line_widths.back() + indent(row) + (in_bubbles ? pad : 0));
    }
    width += 2 * pad;
    int height = static_cast<int>(lines.size()) * pitch + 2 * pad;
    if (const std::size_t at = effects.find("size="); at != std::string::npos) {
        const std::string size = effects.substr(at + 5);
        width = std::max(width, std::stoi(size));
        height = std::max(height, std::stoi(size.substr(size.find('x') + 1)));
    }

    std::vector<Colour> canvas(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Colour& p = canvas[static_cast<std::size_t>(y) * width + x];
            if (background == "bright") {
                // Sunlit grass, sky and stone: bright, busy, and close to the text's colours.
                p = busy_picture(x, y, width, height, seed, true);
            } else if (background == "scene") {
                // Sky, hills and blotches, seen through a 65 % black chat panel.
                const Colour s = busy_picture(x, y, width, height, seed, false);
                p = {s.r * 0.35f, s.g * 0.35f, s.b * 0.35f, 1};
            } else if (background.rfind("panel:", 0) == 0) {
                const Colour s = busy_picture(x, y, width, height, seed, (seed & 1) != 0);
                const Colour panel = parse_colour(background.substr(6));
                p = {panel.r * panel.a + s.r * (1 - panel.a), panel.g * panel.a + s.g * (1 - panel.a),
                     panel.b * panel.a + s.b * (1 - panel.a), 1};
            } else if (background == "gradient") {
                const float fx = static_cast<float>(x) / width, fy = static_cast<float>(y) / height;
                const float k = static_cast<float>(seed % 5) * 0.2f;
                p = {0.1f + 0.8f * fx, 0.2f + 0.6f * fy * (1 - k), 0.7f - 0.5f * fx * k, 1};
            } else if (background == "noise") {
                std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                                  static_cast<std::uint32_t>(seed) * 83492791u;
                h = (h ^ (h >> 13)) * 1274126177u;
                const float v = static_cast<float>(h >> 24) / 255.0f;
                p = {0.3f + 0.4f * v, 0.3f + 0.4f * v, 0.3f + 0.4f * v, 1};
            } else {
                p = parse_colour(background);
            }
        }
    }
    if (frame) {
        // A two-pixel light frame one pixel inside the edge, as chat panels draw theirs.
        const Colour edge{0.7f, 0.7f, 0.72f, 1};
        for (int y = 1; y + 1 < height; ++y) {
            for (int x = 1; x + 1 < width; ++x) {
                if (x <= 2 || y <= 2 || x >= width - 3 || y >= height - 3) canvas[static_cast<std::size_t>(y) * width + x] = edge;
            }
        }
    }
    for (std::size_t row = 0; row < lines.size(); ++row) {
        if (!bubbles[row]) continue;
        // A rounded rectangle `pad` around the line's text.
        const int left = pad + indent(row) - pad, right = pad + indent(row) + line_widths[row] + pad;
        const int top = pad + static_cast<int>(row) * pitch, bottom = top + line_height + 2 * pad - pad / 2;
        const int radius = pad;
        for (int y = std::max(0, top); y < std::min(height, bottom); ++y) {
            for (int x = std::max(0, left); x < std::min(width, right); ++x) {
                const int cx = std::clamp(x, left + radius, right - 1 - radius), cy = std::clamp(y, top + radius, bottom - 1 - radius);
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius) continue;
                canvas[static_cast<std::size_t>(y) * width + x] = *bubbles[row];
            }
        }
    }
    std::vector<unsigned char> coverage;
    // One pass over all glyphs, shifted by (dx, dy), in their own colours or in `ink`.
    auto draw_pass = [&](int dx, int dy, const Colour* ink) {
        for (std::size_t row = 0; row < lines.size(); ++row) {
            const auto& line = lines[row];
            const int baseline = pad + static_cast<int>(row) * pitch + (in_bubbles ? pad : 0) +
                                 static_cast<int>(std::round(ascent * scale)) + dy;
            float x = static_cast<float>(pad + indent(row) + dx);
            for (std::size_t k = 0; k < line.size(); ++k) {
                if (line[k].code == ICON) {
                    // A disc or rounded square (by the colour) with a light mark inside, its
                    // bottom on the baseline; no shadow or outline.
                    if (ink == nullptr) {
                        const int left = static_cast<int>(std::floor(x)), top = baseline - icon_size;
                        const bool disc = static_cast<int>(line[k].colour.r * 255) % 2 == 0;
                        const float r = icon_size / 2.0f;
                        for (int gy = 0; gy < icon_size; ++gy) {
                            for (int gx = 0; gx < icon_size; ++gx) {
                                const float dxc = gx + 0.5f - r, dyc = gy + 0.5f - r;
                                const bool inside = disc ? dxc * dxc + dyc * dyc <= r * r
                                                         : std::max(std::abs(dxc), std::abs(dyc)) <= r - 0.5f &&
                                                               !(std::abs(dxc) > r - 1.5f && std::abs(dyc) > r - 1.5f);
                                const int px = left + gx, py = top + gy;
                                if (!inside || px < 0 || py < 0 || px >= width || py >= height) continue;
                                const bool mark = std::abs(dxc) + std::abs(dyc) < r * 0.45f;
                                canvas[static_cast<std::size_t>(py) * width + px] =
                                    mark ? Colour{0.95f, 0.95f, 0.9f, 1} : line[k].colour;
                            }
                        }
                    }
                    x += static_cast<float>(icon_size + pad / 2);
                    continue;
                }
                const int code = static_cast<int>(line[k].code);
                int advance = 0, bearing = 0;
                stbtt_GetCodepointHMetrics(&font, code, &advance, &bearing);
                int x0, y0, x1, y1;
                const float shift = mono ? 0.0f : x - std::floor(x);
                stbtt_GetCodepointBitmapBoxSubpixel(&font, code, scale, scale, shift, 0, &x0, &y0, &x1, &y1);
                const int gw = x1 - x0, gh = y1 - y0;
                if (gw > 0 && gh > 0) {
                    coverage.assign(static_cast<std::size_t>(gw) * gh, 0);
                    stbtt_MakeCodepointBitmapSubpixel(&font, coverage.data(), gw, gh, gw, scale, scale, shift, 0, code);
                    if (mono) coverage = unsmoothed(coverage, gw, gh);
                    for (int gy = 0; gy < gh; ++gy) {
                        for (int gx = 0; gx < gw; ++gx) {
                            const int px = static_cast<int>(std::floor(x)) + x0 + gx, py = baseline + y0 + gy;
                            if (px < 0 || py < 0 || px >= width || py >= height) continue;
                            float a = coverage[static_cast<std::size_t>(gy) * gw + gx] / 255.0f;
                            Colour& p = canvas[static_cast<std::size_t>(py) * width + px];
                            const Colour& c = ink ? *ink : line[k].colour;
                            p = {c.r * a + p.r * (1 - a), c.g * a + p.g * (1 - a), c.b * a + p.b * (1 - a),
                                 a + p.a * (1 - a)};
                        }
                    }
                }
                x += advance * scale;
                if (k + 1 < line.size()) x += scale * stbtt_GetCodepointKernAdvance(&font, code, static_cast<int>(line[k + 1].code));
            }
        }
    };
    const Colour dark{0.05f, 0.05f, 0.05f, 1};
    if (shadow) draw_pass(1, 1, &dark);
    if (outline) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx != 0 || dy != 0) draw_pass(dx, dy, &dark);
            }
        }
    }
    draw_pass(0, 0, nullptr);
    if (scale125) canvas = enlarge(canvas, width, height, 1.25f, width, height);
    std::vector<unsigned char> rgba;
    rgba.reserve(canvas.size() * 4);
    for (const auto& p : canvas) {
        for (float v : {p.r, p.g, p.b, p.a}) rgba.push_back(static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)));
    }
    const bool jpeg = out_path.size() > 4 && out_path.substr(out_path.size() - 4) == ".jpg";
    if (jpeg) {
        std::vector<unsigned char> rgb;
        for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
        if (!stbi_write_jpg(out_path.c_str(), width, height, 3, rgb.data(), quality)) {
            std::cerr << "cannot write " << out_path << "\n";
            return 1;
        }
    } else if (!stbi_write_png(out_path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        std::cerr << "cannot write " << out_path << "\n";
        return 1;
    }
    const std::string text_path = out_path.substr(0, out_path.rfind('.')) + ".txt";
    std::ofstream(text_path, std::ios::binary) << plain << "\n";
    return 0;
}
