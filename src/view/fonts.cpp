#include "view/fonts.hpp"

#include <cmath>

#include "main/embedded_file.hpp"
#include "view/emoji.hpp"

// The font file is linked into the program's read-only data; nothing is read at run time.
GLIMTRA_EMBED_FILE(glimtra_embedded_font, GLIMTRA_FONT_FILE)

namespace glimtra::view {
namespace {

// The interface's own texts: Latin-1 and Latin Extended-A (the six languages), general
// punctuation (— … ’ · ‹ ›), the euro and lira signs, arrows (⇄ too).
constexpr ImWchar INTERFACE_RANGES[] = {
    0x0020, 0x017F,
    0x2010, 0x2027,
    0x2030, 0x203A,
    0x20AC, 0x20AC,
    0x20BA, 0x20BA,
    0x2190, 0x2193,
    0x21C4, 0x21C4,
    0,
};

// What people write in chats, for the text fields: every glyph of the font in these blocks.
constexpr ImWchar CHAT_RANGES[] = {
    0x0020, 0x024F,  // Latin-1, Latin Extended-A and -B
    0x02B0, 0x036F,  // modifier letters, combining marks
    0x0370, 0x052F,  // Greek, Cyrillic
    0x1DC0, 0x1EFF,  // combining marks supplement, Latin Extended Additional (ẞ, ạ, ỹ)
    0x2000, 0x22FF,  // punctuation, super- and subscripts, currency (₺ €), letter-like (™), arrows, maths
    0x2460, 0x24FF,  // enclosed alphanumerics (①)
    0x25A0, 0x27BF,  // geometric shapes, symbols and dingbats (♥ ★ ✓)
    0x2C60, 0x2C7F,  // Latin Extended-C
    0xA720, 0xA7FF,  // Latin Extended-D
    0xFFFD, 0xFFFD,
    0,
};

}  // namespace

void load_fonts(float pixel_scale) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    const std::span<const unsigned char> font = glimtra_embedded_font();
    const auto length = static_cast<int>(font.size());
    ImFont* body = nullptr;
    for (const float size : BAKED_TEXT_SIZES) {
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;
        config.OversampleH = 2;
        config.OversampleV = 1;
        auto* data = const_cast<unsigned char*>(font.data());
        ImFont* baked = io.Fonts->AddFontFromMemoryTTF(data, length, size * pixel_scale, &config, INTERFACE_RANGES);
        if (size == TEXT_SIZE.chat) {
            // The chat characters join this size, less finely placed: most of them are symbols,
            // and the atlas stays about a third smaller.
            config.MergeMode = true;
            config.OversampleH = 1;
            io.Fonts->AddFontFromMemoryTTF(data, length, size * pixel_scale, &config, CHAT_RANGES);
        }
        baked->Scale = 1.0f / pixel_scale;
        if (size == TEXT_SIZE.body) body = baked;
    }
    io.Fonts->TexGlyphPadding = 1;
    io.Fonts->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    emoji::reserve(*io.Fonts, pixel_scale);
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
