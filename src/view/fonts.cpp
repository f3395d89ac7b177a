#include "view/fonts.hpp"

#include <array>
#include <cmath>

// The font file is linked into the program's read-only data; nothing is read at run time.
asm(".pushsection .rodata\n"
    ".global glimtra_embedded_font\n"
    ".hidden glimtra_embedded_font\n"
    ".global glimtra_embedded_font_end\n"
    ".hidden glimtra_embedded_font_end\n"
    ".balign 16\n"
    "glimtra_embedded_font:\n"
    ".incbin \"" GLIMTRA_FONT_FILE "\"\n"
    "glimtra_embedded_font_end:\n"
    ".popsection\n");

extern "C" const unsigned char glimtra_embedded_font[];
extern "C" const unsigned char glimtra_embedded_font_end[];

namespace glimtra::view {
namespace {

constexpr std::array<float, 9> SIZES{12, 13, 14, 15, 16, 17, 21, 22, 23};

// Latin-1 and Latin Extended-A (the six languages), general punctuation (— … ’ · ‹ ›), arrows.
constexpr ImWchar GLYPH_RANGES[] = {
    0x0020, 0x017F,
    0x2010, 0x2027,
    0x2030, 0x203A,
    0x20AC, 0x20AC,
    0x2190, 0x2193,
    0,
};

}  // namespace

void load_fonts(float pixel_scale) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    const auto length = static_cast<int>(glimtra_embedded_font_end - glimtra_embedded_font);
    ImFont* body = nullptr;
    for (const float size : SIZES) {
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;
        config.OversampleH = 2;
        config.OversampleV = 1;
        ImFont* baked = io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(glimtra_embedded_font),
                                                       length, size * pixel_scale, &config, GLYPH_RANGES);
        baked->Scale = 1.0f / pixel_scale;
        if (size == BODY_SIZE) body = baked;
    }
    io.Fonts->TexGlyphPadding = 1;
    io.FontDefault = body;
}

ImFont* font(float size) {
    const ImGuiIO& io = ImGui::GetIO();
    for (ImFont* candidate : io.Fonts->Fonts) {
        if (std::fabs(candidate->FontSize * candidate->Scale - size) < 0.01f) return candidate;
    }
    return io.FontDefault != nullptr ? io.FontDefault : ImGui::GetFont();
}

}  // namespace glimtra::view
