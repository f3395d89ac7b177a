#include <algorithm>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "main/text/unicode_text.hpp"
#include "view/focus.hpp"
#include "view/panels.hpp"
#include "view/theme.hpp"
#include "view/widgets.hpp"

namespace glimtra::view {
namespace {

constexpr FrameLook PASTE_AREA_LOOK{palette::BOX_FILL, palette::BORDER, 10.0f, 14.0f};
constexpr float PREVIEW_MAX_HEIGHT = 105.0f;
const ImVec2 PASTE_BUTTON(210.0f, 40.0f);
constexpr float IMAGE_HINT_SIZE = 17.0f;
constexpr float CAPTURE_HINT_SIZE = 13.0f;
constexpr float HEADER_SIZE = 14.0f;
constexpr float RECOGNIZED_HEIGHT = 90.0f;

// The largest size of `texture` that fits into `box`, keeping its aspect ratio.
ImVec2 fitted(const Texture& texture, ImVec2 box) {
    if (texture.width() == 0 || texture.height() == 0) return ImVec2(0.0f, 0.0f);
    const auto width = static_cast<float>(texture.width());
    const auto height = static_cast<float>(texture.height());
    const float scale = std::min(box.x / width, box.y / height);
    return ImVec2(width * scale, height * scale);
}

void draw_paste_area(App& app, WindowShell& shell, bool busy, const LocaleTexts& texts) {
    FramedBox area(PASTE_AREA_LOOK);
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 box(width, PREVIEW_MAX_HEIGHT);

    // The preview is painted after the button: a paste through the button replaces the texture,
    // and the old one must not be drawn once it is gone.
    const Texture* shown = app.preview_texture.get();
    ImVec2 preview_top;
    if (shown == nullptr) {
        gap(9.0f);
        centred_label(texts.text("ImageHint"), IMAGE_HINT_SIZE, palette::TEXT);
        centred_label(texts.text("CaptureHint"), CAPTURE_HINT_SIZE, palette::SECONDARY_TEXT);
    } else {
        preview_top = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(width, fitted(*shown, box).y));
    }
    gap(10.0f);

    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (width - PASTE_BUTTON.x) * 0.5f);
    {
        DisabledScope disabled(busy);
        const std::string paste = replace_all(texts.text("Paste"), "＋", "+") + "##paste";
        if (styled_button(paste.c_str(), ButtonStyle::Primary, PASTE_BUTTON.x, PASTE_BUTTON.y)) {
            take_clipboard_image(app, shell);
        }
    }
    end_gap(6.0f);

    if (shown != nullptr && app.preview_texture != nullptr) {
        const ImVec2 size = fitted(*app.preview_texture, box);
        const ImVec2 min(IM_FLOOR(preview_top.x + (width - size.x) * 0.5f), preview_top.y);
        ImGui::GetWindowDrawList()->AddImage(app.preview_texture->id(), min,
                                             ImVec2(min.x + size.x, min.y + size.y));
    }
}

}  // namespace

void draw_screen_panel(App& app, WindowShell& shell, bool busy, const LocaleTexts& texts) {
    draw_paste_area(app, shell, busy, texts);
    gap(8.0f);

    bool open = false;
    {
        StyleScope scope;
        scope.font(HEADER_SIZE).colour(ImGuiCol_Text, palette::SECONDARY_TEXT);
        const std::string header = std::string(texts.text("Recognized")) + "###recognized-expander";
        open = ImGui::TreeNodeEx(header.c_str(), ImGuiTreeNodeFlags_SpanAvailWidth);
    }
    const ImGuiID expander = ImGui::GetItemID();
    const ImRect rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    if (focus::item(expander, {rect, 0.0f}).activated) ImGui::GetStateStorage()->SetInt(expander, open ? 0 : 1);
    if (open) {
        read_only_text_box(app.recognized_text, texts.text("SourceHint"), RECOGNIZED_HEIGHT,
                           "recognized-text");
        ImGui::TreePop();
    }
    gap(10.0f);
}

}  // namespace glimtra::view
