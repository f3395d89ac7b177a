#include "view/chat_text.hpp"

#include <string>
#include <unordered_map>
#include <utility>

#include "main/text/unicode_text.hpp"
#include "view/emoji.hpp"
#include "view/fonts.hpp"

namespace glimtra::view {
namespace {

constexpr float PLACEHOLDER_WIDTH = 0.6f;  // of the text size
constexpr std::size_t HEIGHTS_KEPT = 4096;  // a full conversation log asks for about 1500 each frame

// Heights of texts asked for before, by text, size, the font's size in pixels and width: a log
// lays out every line each frame, and finding grapheme clusters costs about ten times what the
// toolkit's own measuring does.
std::unordered_map<std::string, float> known_heights;

std::string height_key(std::string_view text, float size, float pixels, float width) {
    std::string key(text);
    for (const float number : {size, pixels, width}) {
        key.append(reinterpret_cast<const char*>(&number), sizeof number);
    }
    return key;
}

}  // namespace

ChatFace::ChatFace(float size) : font_(font(size)), chat_font_(font(TEXT_SIZE.chat)), size_(size) {
    if (chat_font_ == font_) chat_font_ = nullptr;
}

float ChatFace::advance(std::string_view cluster) const {
    const Utf8Char first = decode_utf8_at(cluster, 0);
    if (!first.value) return placeholder_width();
    if (first.length == cluster.size() && *first.value < 0x2000) return char_advance(*first.value, true);
    if (is_emoji_cluster(cluster)) return emoji::advance(size_);
    float width = 0.0f;
    for (std::size_t pos = 0; pos < cluster.size();) {
        const Utf8Char c = decode_utf8_at(cluster, pos);
        width += char_advance(c.value.value_or(0xFFFD), pos == 0);
        pos += c.length;
    }
    return width;
}

void ChatFace::draw_line(ImDrawList* draw_list, ImVec2 pos, std::string_view line, ImU32 colour,
                         ImU32 box_colour) const {
    // Runs of clusters this size's font has are drawn as the toolkit draws text; the others one by one.
    float x = pos.x;
    float run_x = x;
    std::size_t run = 0;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t next = next_grapheme(line, at);
        const std::string_view cluster = line.substr(at, next - at);
        const float w = advance(cluster);
        if (!plain(cluster)) {
            draw_list->AddText(font_, size_, ImVec2(run_x, pos.y), colour, line.data() + run, line.data() + at);
            draw_cluster(draw_list, ImVec2(x, pos.y), cluster, colour, box_colour);
            run = next;
            run_x = x + w;
        }
        x += w;
        at = next;
    }
    draw_list->AddText(font_, size_, ImVec2(run_x, pos.y), colour, line.data() + run, line.data() + line.size());
}

// True when the toolkit can draw `cluster` with this size's font as it is: every character has a glyph.
bool ChatFace::plain(std::string_view cluster) const {
    for (std::size_t pos = 0; pos < cluster.size();) {
        const Utf8Char c = decode_utf8_at(cluster, pos);
        if (!c.value || (c.value != U'\t' && own_glyph(*c.value) == nullptr)) return false;
        pos += c.length;
    }
    return cluster.size() == 1 || !is_emoji_cluster(cluster);
}

void ChatFace::draw_cluster(ImDrawList* draw_list, ImVec2 pos, std::string_view cluster, ImU32 colour,
                            ImU32 box) const {
    if (is_emoji_cluster(cluster)) {
        emoji::draw(draw_list, pos, size_, cluster, colour, box);
        return;
    }
    for (std::size_t at = 0; at < cluster.size();) {
        const Utf8Char c = decode_utf8_at(cluster, at);
        if (const Glyph found = c.value ? glyph_of(*c.value) : Glyph{}; found.glyph != nullptr) {
            draw_list->AddText(found.font, size_, pos, colour, cluster.data() + at, cluster.data() + at + c.length);
        } else if (at == 0 && !(c.value && is_invisible(*c.value))) {
            emoji::draw_box(draw_list, pos, placeholder_width(), size_, box);
        }
        pos.x += char_advance(c.value.value_or(0xFFFD), at == 0);
        at += c.length;
    }
}

float ChatFace::placeholder_width() const { return PLACEHOLDER_WIDTH * size_; }

// One character's width; after the first of a cluster, one the fonts lack takes no room.
float ChatFace::char_advance(char32_t c, bool first) const {
    if (c == '\t') return 4.0f * char_advance(' ', true);
    if (const Glyph found = glyph_of(c); found.glyph != nullptr) {
        return found.glyph->AdvanceX * size_ / found.font->FontSize;
    }
    return first && !is_invisible(c) ? placeholder_width() : 0.0f;
}

ChatFace::Glyph ChatFace::glyph_of(char32_t c) const {
    if (const ImFontGlyph* glyph = own_glyph(c)) return {glyph, font_};
    if (chat_font_ == nullptr || c < 0x20 || c == 0x7F || c > 0xFFFF) return {};
    if (const ImFontGlyph* glyph = chat_font_->FindGlyphNoFallback(static_cast<ImWchar>(c))) return {glyph, chat_font_};
    return {};
}

const ImFontGlyph* ChatFace::own_glyph(char32_t c) const {
    if (c < 0x20 || c == 0x7F || c > 0xFFFF) return nullptr;
    return font_->FindGlyphNoFallback(static_cast<ImWchar>(c));
}

float chat_text_height(std::string_view text, float size, float width) {
    if (text.empty()) return 0.0f;
    std::string key = height_key(text, size, font(size)->FontSize, width);
    if (const auto known = known_heights.find(key); known != known_heights.end()) return known->second;
    const ChatFace face(size);
    const float height = static_cast<float>(wrap_text(text, width, face.advance_function()).size()) * size;
    if (known_heights.size() >= HEIGHTS_KEPT) known_heights.clear();
    known_heights.emplace(std::move(key), height);
    return height;
}

void draw_chat_text(ImDrawList* draw_list, ImVec2 pos, std::string_view text, float size, ImU32 colour, float width) {
    if (text.empty()) return;
    const ChatFace face(size);
    for (const TextLine& line : wrap_text(text, width, face.advance_function())) {
        face.draw_line(draw_list, pos, text.substr(line.begin, line.end - line.begin), colour, colour);
        pos.y += size;
    }
}

}  // namespace glimtra::view
