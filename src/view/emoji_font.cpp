/*
 * Turns an emoji sequence into one RGBA picture. Opening the font picks a pixel size and ties a
 * HarfBuzz shaper to the same FreeType face; rendering shapes the text into glyph numbers, loads
 * their bitmaps, joins them on a canvas and scales that to the height asked for. The size chosen
 * at opening holds for all later renders. Rendering is const but still changes the shared face,
 * whose glyph slot is overwritten by the next load, so pixels are copied out at once.
 */
#include "view/emoji_font.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <stb_image_resize.h>

namespace glimtra::view {

struct ColourEmojiFont::Handles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* shaper = nullptr;

    // Goes from user to owner: the shaper holds a reference to the face, and the face lives in the
    // library. The null checks let a half-finished open clean up through the same path.
    ~Handles() {
        if (shaper != nullptr) hb_font_destroy(shaper);
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

std::unique_ptr<ColourEmojiFont> ColourEmojiFont::open(std::string_view path) {
    auto handles = std::make_unique<Handles>();
    if (FT_Init_FreeType(&handles->library) != 0) return nullptr;
    if (FT_New_Face(handles->library, std::string(path).c_str(), 0, &handles->face) != 0) return nullptr;
    if (!FT_HAS_COLOR(handles->face)) return nullptr;
    // A bitmap font: its pictures come in fixed sizes; take the largest and scale down.
    if (handles->face->num_fixed_sizes > 0) {
        int largest = 0;
        // Index 0 is the starting choice and a tie keeps the earlier one: heights 20, 64 and 40
        // choose index 1.
        for (int i = 1; i < handles->face->num_fixed_sizes; ++i) {
            if (handles->face->available_sizes[i].height > handles->face->available_sizes[largest].height) largest = i;
        }
        if (FT_Select_Size(handles->face, largest) != 0) return nullptr;
    } else if (FT_Set_Pixel_Sizes(handles->face, 0, 128) != 0) {
        return nullptr;
    }
    // Made after the size is set, because the shaper takes its scale from the face at this moment.
    handles->shaper = hb_ft_font_create_referenced(handles->face);
    hb_ft_font_set_load_flags(handles->shaper, FT_LOAD_COLOR);
    return std::unique_ptr<ColourEmojiFont>(new ColourEmojiFont(std::move(handles)));
}

ColourEmojiFont::ColourEmojiFont(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
ColourEmojiFont::~ColourEmojiFont() = default;

std::optional<EmojiPicture> ColourEmojiFont::render(std::string_view cluster, int height) const {
    if (height <= 0 || cluster.empty()) return std::nullopt;
    FT_Face face = handles_->face;

    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, cluster.data(), static_cast<int>(cluster.size()), 0, static_cast<int>(cluster.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(handles_->shaper, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer, &count);
    // After shaping, codepoint holds a glyph number, not a character. The numbers are copied
    // because the array belongs to the buffer, which is freed before any early return below.
    std::vector<unsigned> ids;
    for (unsigned i = 0; i < count; ++i) ids.push_back(glyphs[i].codepoint);
    hb_buffer_destroy(buffer);

    // The glyphs side by side on one canvas at the font's own size (mostly there is one).
    struct Placed {
        int x;
        EmojiPicture picture;
    };
    std::vector<Placed> placed;
    int canvas_width = 0;
    int canvas_height = 0;
    for (const unsigned id : ids) {
        // One missing part rejects the whole sequence, so half an emoji is not shown.
        if (id == 0) return std::nullopt;  // the font does not have this part
        if (FT_Load_Glyph(face, id, FT_LOAD_COLOR) != 0) return std::nullopt;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // Tested before the pixel mode, since an empty bitmap need not be BGRA.
        if (bitmap.width == 0) continue;  // a joiner or selector left over
        if (bitmap.pixel_mode != FT_PIXEL_MODE_BGRA) return std::nullopt;
        EmojiPicture picture{static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows), {}};
        picture.rgba.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
        for (int y = 0; y < picture.height; ++y) {
            // Rows are stepped by pitch, as they may be longer than width * 4 bytes.
            const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
            for (int x = 0; x < picture.width; ++x) {
                // FreeType's colour bitmaps are premultiplied BGRA.
                const unsigned char* px = row + x * 4;
                std::uint8_t* out = &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
                const int a = px[3];
                // Undoes the premultiplying: v = 64 with a = 128 gives 64 * 255 / 128 = 127. Alpha
                // 0 would divide by zero, and the cap stops a colour above its alpha from wrapping
                // round.
                const auto straight = [a](int v) { return static_cast<std::uint8_t>(a == 0 ? 0 : std::min(255, v * 255 / a)); };
                out[0] = straight(px[2]);
                out[1] = straight(px[1]);
                out[2] = straight(px[0]);
                out[3] = static_cast<std::uint8_t>(a);
            }
        }
        // Placed at the width so far, before it grows: pictures 100 and 80 wide start at 0 and 100
        // on a canvas of 180.
        placed.push_back({canvas_width, std::move(picture)});
        canvas_width += placed.back().picture.width;
        canvas_height = std::max(canvas_height, placed.back().picture.height);
    }
    // Also keeps canvas_height from being 0 in the division below.
    if (placed.empty()) return std::nullopt;

    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(canvas_width) * canvas_height * 4, 0);
    for (const Placed& p : placed) {
        const int top = (canvas_height - p.picture.height) / 2;
        for (int y = 0; y < p.picture.height; ++y) {
            std::copy_n(&p.picture.rgba[static_cast<std::size_t>(y) * p.picture.width * 4],
                        static_cast<std::size_t>(p.picture.width) * 4,
                        &canvas[(static_cast<std::size_t>(top + y) * canvas_width + p.x) * 4]);
        }
    }
    EmojiPicture scaled;
    scaled.height = height;
    // Keeps the proportions: a 136 x 128 canvas at height 24 gives 25.5, rounded to 26.
    scaled.width = std::max(1, static_cast<int>(std::lround(static_cast<double>(canvas_width) * height / canvas_height)));
    scaled.rgba.resize(static_cast<std::size_t>(scaled.width) * scaled.height * 4);
    // Channel 3 is named as alpha so that colours are weighted by it; otherwise clear pixels would
    // darken the edges.
    stbir_resize_uint8_generic(canvas.data(), canvas_width, canvas_height, 0, scaled.rgba.data(), scaled.width,
                               scaled.height, 0, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
                               STBIR_COLORSPACE_LINEAR, nullptr);
    return scaled;
}

}  // namespace glimtra::view
