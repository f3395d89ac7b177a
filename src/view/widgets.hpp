#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "view/text_field.hpp"
#include "view/theme.hpp"

namespace glimtra::view {

enum class ButtonStyle { Primary, Secondary };

// A button of exactly width × height with a centred label (text before "##" is shown, the whole
// label is the identifier). True when clicked.
bool styled_button(const char* label, ButtonStyle style, float width, float height);

// A framed box showing `text` for selecting and copying, never for editing.
void read_only_text_box(const std::string& text, std::string_view hint, float height, const char* id);

// A drop-down of the six languages bound to `code`. True when the code changed.
bool language_menu(const char* id, std::string& code, float width);

// An invisible area of the given size at the cursor. True in the one frame in which a drag that
// began on it passes the drag threshold.
bool drag_handle(const char* id, ImVec2 size);

// Text in the given size and colour; wraps at the content's right edge when `wrap` is set.
void label(std::string_view text, float size, Rgba colour, bool wrap = false);
// Wrapped text with every line centred in the available width.
void centred_label(std::string_view text, float size, Rgba colour);
ImVec2 text_size(std::string_view text, float size);

// The lines of `text` as the font wraps them at `width`.
std::vector<std::string_view> wrap_lines(std::string_view text, float size, float width);
// At most `max_lines` of those lines; when the text needs more, the last one ends in "…" (cut
// at a character so that it still fits). `cut` tells whether anything was left out.
std::vector<std::string> fit_lines(std::string_view text, float size, float width, std::size_t max_lines,
                                   bool* cut = nullptr);

// Extra space above the next item, on top of the normal item spacing.
void gap(float extra);
// Extra space that ends a stack: the normal item spacing plus `extra`.
void end_gap(float extra);

// The toolkit's hover text for the last item.
void hover_text(std::string_view text);

// Everything in the scope is dimmed and inert while `disabled` is set.
class DisabledScope {
public:
    explicit DisabledScope(bool disabled) : disabled_(disabled) {
        if (disabled_) ImGui::BeginDisabled();
    }
    DisabledScope(const DisabledScope&) = delete;
    DisabledScope& operator=(const DisabledScope&) = delete;
    ~DisabledScope() {
        if (disabled_) ImGui::EndDisabled();
    }

private:
    bool disabled_;
};

// Style changes that last until the end of the scope.
class StyleScope {
public:
    StyleScope() = default;
    StyleScope(const StyleScope&) = delete;
    StyleScope& operator=(const StyleScope&) = delete;
    ~StyleScope();

    StyleScope& colour(ImGuiCol index, Rgba value);
    StyleScope& var(ImGuiStyleVar index, float value);
    StyleScope& var(ImGuiStyleVar index, ImVec2 value);
    StyleScope& font(float size);

private:
    int colours_ = 0;
    int vars_ = 0;
    int fonts_ = 0;
};

struct FrameLook {
    Rgba fill;
    std::optional<Rgba> border;  // 1 point wide
    float radius = 0.0f;
    float padding = 0.0f;
};

// The frame and the text of every text box: the message box and the read-only boxes.
inline constexpr FrameLook TEXT_BOX_LOOK{palette::BOX_FILL, palette::BORDER, 10.0f, 13.0f};
inline constexpr TextFieldLook BOX_TEXT_LOOK{TEXT_SIZE.chat, palette::TEXT, palette::SECONDARY_TEXT, 10.0f, 13.0f};

// A filled frame as wide as the available width whose height follows what is drawn inside it
// during its scope; the content's available width ends at the frame's inner margin.
class FramedBox {
public:
    explicit FramedBox(const FrameLook& look);
    FramedBox(const FramedBox&) = delete;
    FramedBox& operator=(const FramedBox&) = delete;
    ~FramedBox();

private:
    FrameLook look_;
    ImDrawListSplitter splitter_;
    ImVec2 start_;
    float width_ = 0.0f;
    float saved_work_max_x_ = 0.0f;
    float saved_content_max_x_ = 0.0f;
};

// A row of items centred vertically in at least ROW_HEIGHT points; place each item explicitly.
class CentredRow {
public:
    explicit CentredRow(float height = ROW_HEIGHT);
    CentredRow(const CentredRow&) = delete;
    CentredRow& operator=(const CentredRow&) = delete;
    ~CentredRow();

    float width() const { return width_; }
    // Moves the cursor so that an item `item_height` high starts `x` points from the row's left.
    void place(float x, float item_height) const;

private:
    ImVec2 start_;
    float width_ = 0.0f;
    float height_ = 0.0f;
};

}  // namespace glimtra::view
