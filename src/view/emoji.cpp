#include "view/emoji.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <imgui_internal.h>

#include "view/emoji_font.hpp"
#include "view/fonts.hpp"

namespace glimtra::view::emoji {
namespace {

constexpr float ADVANCE = 1.15f;        // of the text size
constexpr float PICTURE_HEIGHT = 0.95f;  // of the text size
constexpr float CELL_POINTS = TEXT_SIZE.chat;  // the text fields' size; other sizes scale the picture
constexpr int COLUMNS = 12;
constexpr int ROWS = 10;
constexpr std::size_t FORGOTTEN_LIMIT = 4096;  // sequences the font lacks, remembered at most

struct Slot {
    std::string cluster;
    int last_frame = -1;
};

// The reserved corner: COLUMNS x ROWS square cells, each a picture with a pixel of space around.
struct Cache {
    ImFontAtlas* atlas = nullptr;
    int rect = -1;
    int cell = 0;  // pixels, the picture's side
    std::vector<Slot> slots;
    std::unordered_map<std::string, int> slot_of;  // -1: the font lacks it
    std::unique_ptr<ColourEmojiFont> font;
    bool font_tried = false;
};

Cache cache;

int cell_pitch() { return cache.cell + 2; }

// The slot to reuse: an empty one, else the one shown longest ago, unless it is shown this frame.
int free_slot() {
    int oldest = -1;
    for (int i = 0; i < static_cast<int>(cache.slots.size()); ++i) {
        const Slot& slot = cache.slots[static_cast<std::size_t>(i)];
        if (slot.cluster.empty()) return i;
        if (oldest < 0 || slot.last_frame < cache.slots[static_cast<std::size_t>(oldest)].last_frame) oldest = i;
    }
    if (oldest >= 0 && cache.slots[static_cast<std::size_t>(oldest)].last_frame == ImGui::GetFrameCount()) return -1;
    return oldest;
}

// Writes the picture of `cluster` into slot `index` of the atlas texture, centred in its cell.
bool upload(int index, std::string_view cluster) {
    const ImFontAtlasCustomRect* rect = cache.atlas->GetCustomRectByIndex(cache.rect);
    const auto texture = static_cast<GLuint>(reinterpret_cast<std::intptr_t>(cache.atlas->TexID));
    if (rect == nullptr || !rect->IsPacked() || texture == 0) return false;
    std::optional<EmojiPicture> picture = cache.font->render(cluster, cache.cell);
    if (!picture) return false;
    if (picture->width > cache.cell) {  // wider than square: fit the cell
        picture = cache.font->render(cluster, std::max(1, cache.cell * cache.cell / picture->width));
        if (!picture || picture->width > cache.cell) return false;
    }
    // The whole cell with its border, cleared, then the picture in its middle.
    const int pitch = cell_pitch();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pitch) * pitch * 4, 0);
    const int left = 1 + (cache.cell - picture->width) / 2;
    const int top = 1 + (cache.cell - picture->height) / 2;
    for (int y = 0; y < picture->height; ++y) {
        std::copy_n(&picture->rgba[static_cast<std::size_t>(y) * picture->width * 4],
                    static_cast<std::size_t>(picture->width) * 4,
                    &pixels[(static_cast<std::size_t>(top + y) * pitch + left) * 4]);
    }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, rect->X + (index % COLUMNS) * pitch, rect->Y + (index / COLUMNS) * pitch, pitch,
                    pitch, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return true;
}

// The slot that holds the picture of `cluster`, drawing it there first if need be; -1 for none.
int slot_for(std::string_view cluster) {
    if (cache.atlas == nullptr || cache.slots.empty()) return -1;
    const std::string key(cluster);
    if (const auto found = cache.slot_of.find(key); found != cache.slot_of.end()) {
        if (found->second >= 0) cache.slots[static_cast<std::size_t>(found->second)].last_frame = ImGui::GetFrameCount();
        return found->second;
    }
    if (!cache.font_tried) {
        cache.font_tried = true;
        cache.font = ColourEmojiFont::open(COLOUR_EMOJI_FONT);
    }
    if (!cache.font) return -1;
    const int index = free_slot();
    if (index < 0) return -1;  // every cell is shown this frame: a box until one is free
    Slot& slot = cache.slots[static_cast<std::size_t>(index)];
    if (!slot.cluster.empty()) cache.slot_of.erase(slot.cluster);
    slot = {};
    if (!upload(index, cluster)) {
        if (cache.slot_of.size() >= FORGOTTEN_LIMIT) std::erase_if(cache.slot_of, [](const auto& e) { return e.second < 0; });
        cache.slot_of.emplace(key, -1);
        return -1;
    }
    slot = {key, ImGui::GetFrameCount()};
    cache.slot_of.emplace(key, index);
    return index;
}

}  // namespace

void reserve(ImFontAtlas& atlas, float pixel_scale) {
    // The font stays open; only the pictures belonged to the atlas before.
    std::unique_ptr<ColourEmojiFont> font = std::move(cache.font);
    const bool font_tried = cache.font_tried;
    cache = Cache{};
    cache.font = std::move(font);
    cache.font_tried = font_tried;
    cache.atlas = &atlas;
    cache.cell = static_cast<int>(std::ceil(CELL_POINTS * PICTURE_HEIGHT * pixel_scale));
    cache.slots.resize(static_cast<std::size_t>(COLUMNS) * ROWS);
    cache.rect = atlas.AddCustomRectRegular(COLUMNS * cell_pitch(), ROWS * cell_pitch());
}

float advance(float size) { return std::round(ADVANCE * size); }

void draw_box(ImDrawList* draw_list, ImVec2 pos, float width, float size, ImU32 colour) {
    draw_list->AddRect(ImVec2(IM_FLOOR(pos.x) + 1.5f, IM_FLOOR(pos.y + size * 0.15f) + 0.5f),
                       ImVec2(IM_FLOOR(pos.x + width) - 1.5f, IM_FLOOR(pos.y + size * 0.9f) - 0.5f), colour);
}

void draw(ImDrawList* draw_list, ImVec2 pos, float size, std::string_view cluster, ImU32 text_colour,
          ImU32 box_colour) {
    const float width = advance(size);
    const int index = slot_for(cluster);
    if (index < 0) {
        draw_box(draw_list, pos, width, size, box_colour);
        return;
    }
    const ImFontAtlasCustomRect* rect = cache.atlas->GetCustomRectByIndex(cache.rect);
    const float pitch = static_cast<float>(cell_pitch());
    const ImVec2 texel(1.0f / static_cast<float>(cache.atlas->TexWidth), 1.0f / static_cast<float>(cache.atlas->TexHeight));
    const float u = (static_cast<float>(rect->X) + static_cast<float>(index % COLUMNS) * pitch + 1.0f) * texel.x;
    const float v = (static_cast<float>(rect->Y) + static_cast<float>(index / COLUMNS) * pitch + 1.0f) * texel.y;
    const float cell = static_cast<float>(cache.cell);
    const float side = size * PICTURE_HEIGHT;
    const ImVec2 min(IM_FLOOR(pos.x + (width - side) * 0.5f), IM_FLOOR(pos.y + (size - side) * 0.5f));
    draw_list->AddImage(cache.atlas->TexID, min, ImVec2(min.x + side, min.y + side), ImVec2(u, v),
                        ImVec2(u + cell * texel.x, v + cell * texel.y), (text_colour & IM_COL32_A_MASK) | 0x00FFFFFFu);
}

}  // namespace glimtra::view::emoji
