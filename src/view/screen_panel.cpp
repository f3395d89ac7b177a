/*
 * Draws the screen mode's input: the paste area with its preview, and below it the expander with
 * the recognized text. A pasted picture appears as a texture fitted into the area, and dragging
 * over it sends a part to the app as fractions of the picture. Recognized text can be corrected
 * while no job runs, and a button to translate it again shows once it has been edited. The
 * preview's space is reserved first and the picture painted after the paste button, so both steps
 * must compute the same position.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "main/text/unicode_text.hpp"
#include "view/focus.hpp"
#include "view/fonts.hpp"
#include "view/panels.hpp"
#include "view/theme.hpp"
#include "view/widgets.hpp"

namespace glimtra::view {
namespace {

constexpr FrameLook PASTE_AREA_LOOK{palette::BOX_FILL, palette::BORDER, 10.0f, 14.0f};
constexpr float PREVIEW_MAX_HEIGHT = 105.0f;
const ImVec2 PASTE_BUTTON(210.0f, 40.0f);
constexpr float RECOGNIZED_HEIGHT = 90.0f;
constexpr float MIN_PART_SIDE = 4.0f;  // a smaller drag over the preview is taken for a click
constexpr std::uint8_t PART_FILL_ALPHA = 40;
constexpr float PART_BORDER = 1.5f;
constexpr float AGAIN_BUTTON_HEIGHT = 32.0f;
constexpr float AGAIN_BUTTON_PADDING = 28.0f;  // beside the label, both sides together

// The largest size of `texture` that fits into `box`, keeping its aspect ratio.
ImVec2 fitted(const Texture& texture, ImVec2 box) {
    // An empty texture would cause a division by zero below.
    if (texture.width() == 0 || texture.height() == 0) return ImVec2(0.0f, 0.0f);
    const auto width = static_cast<float>(texture.width());
    const auto height = static_cast<float>(texture.height());
    // The tighter side decides. A picture of 1920 by 1080 in a box of 400 by 105 is limited by its
    // height and shows at about 187 by 105. Pictures smaller than the box are enlarged.
    const float scale = std::min(box.x / width, box.y / height);
    return ImVec2(width * scale, height * scale);
}

// Where a part of the picture shows on the preview at `image`.
ImRect part_on_preview(const ScreenImage& picture, const PicturePart& part, const ImRect& image) {
    // The picture's sides must not be zero. On a preview 200 wide that starts at x = 50, pixel 250
    // of a picture 1000 wide lands at x = 100.
    const auto x = [&](std::uint32_t pixel) {
        return image.Min.x + image.GetWidth() * static_cast<float>(pixel) / static_cast<float>(picture.width);
    };
    const auto y = [&](std::uint32_t pixel) {
        return image.Min.y + image.GetHeight() * static_cast<float>(pixel) / static_cast<float>(picture.height);
    };
    return ImRect(x(part.x), y(part.y), x(part.x + part.width), y(part.y + part.height));
}

// A drag over the preview at `image` picks a part of the kept picture; letting go reads it. The
// rectangle to mark on the preview: the one being dragged, else the part read last.
std::optional<ImRect> pick_picture_part(App& app, const ImRect& image, const LocaleTexts& texts) {
    ImGui::SetCursorScreenPos(image.Min);
    // At least 1 on each side, because the toolkit does not accept an invisible button of size
    // zero and a fitted preview can be that small.
    ImGui::InvisibleButton("picture-part", ImVec2(std::max(image.GetWidth(), 1.0f), std::max(image.GetHeight(), 1.0f)));
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 from = io.MouseClickedPos[ImGuiMouseButton_Left];
    // Sorting the corners lets the drag run in any direction, and clipping ends it at the
    // picture's edge when the pointer goes beyond.
    ImRect dragged(ImMin(from, io.MousePos), ImMax(from, io.MousePos));
    dragged.ClipWithFull(image);
    const bool large_enough = dragged.GetWidth() >= MIN_PART_SIDE && dragged.GetHeight() >= MIN_PART_SIDE;
    if (ImGui::IsItemActive()) return dragged;
    // True only in the frame in which the button is let go. A rectangle of at least MIN_PART_SIDE
    // inside the image also means that the image's own sides are not zero, so the divisions below
    // hold.
    if (ImGui::IsItemDeactivated() && large_enough) {
        const auto fraction_x = [&](float x) { return (x - image.Min.x) / image.GetWidth(); };
        const auto fraction_y = [&](float y) { return (y - image.Min.y) / image.GetHeight(); };
        // The fractions lie between 0 and 1 thanks to the clipping. On an image 200 wide from x =
        // 100, a drag from 150 to 250 gives 0.25 and 0.75.
        app.read_picture_part(fraction_x(dragged.Min.x), fraction_y(dragged.Min.y), fraction_x(dragged.Max.x),
                          fraction_y(dragged.Max.y));
    }
    hover_text(texts.text("CropHint"));
    if (app.picture() && app.picture_part()) return part_on_preview(*app.picture(), *app.picture_part(), image);
    return std::nullopt;
}

void draw_paste_area(App& app, WindowShell& shell, bool busy, const LocaleTexts& texts) {
    FramedBox area(PASTE_AREA_LOOK);
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 box(width, PREVIEW_MAX_HEIGHT);

    // The preview is painted after the button: a paste through the button replaces the texture,
    // and the old one must not be drawn once it is gone.
    const Texture* shown = app.preview_texture();
    ImVec2 preview_top;
    std::optional<ImRect> part;
    if (shown == nullptr) {
        gap(9.0f);
        centred_label(texts.text("ImageHint"), TEXT_SIZE.image_hint, palette::TEXT);
        centred_label(texts.text("CaptureHint"), TEXT_SIZE.capture_hint, palette::SECONDARY_TEXT);
    } else {
        // Remembered for painting the picture, when the cursor has long moved on.
        preview_top = ImGui::GetCursorScreenPos();
        const ImVec2 size = fitted(*shown, box);
        if (app.picture()) {
            DisabledScope disabled(busy);
            // Computed just as for the painting below; otherwise the marked part would not lie
            // over the right place in the picture.
            const ImVec2 min(IM_FLOOR(preview_top.x + (width - size.x) * 0.5f), preview_top.y);
            part = pick_picture_part(app, ImRect(min, ImVec2(min.x + size.x, min.y + size.y)), texts);
            // The picking button moved the cursor. From the old position the empty item reserves
            // the full width and the preview's height.
            ImGui::SetCursorScreenPos(preview_top);
        }
        ImGui::Dummy(ImVec2(width, size.y));
    }
    gap(10.0f);

    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (width - PASTE_BUTTON.x) * 0.5f);
    {
        DisabledScope disabled(busy);
        const std::string paste = replace_all(texts.text("Paste"), "＋", "+") + "##paste";
        if (styled_button(paste.c_str(), ButtonStyle::Primary, PASTE_BUTTON.x, PASTE_BUTTON.y)) {
            app.take_clipboard_image(shell);
        }
    }
    end_gap(6.0f);

    // The first test ensures that preview_top was set and space reserved, so a first picture
    // pasted in this frame waits for the next one. The second asks the app again, as `shown` may
    // no longer be valid after the paste.
    if (shown != nullptr && app.preview_texture() != nullptr) {
        const ImVec2 size = fitted(*app.preview_texture(), box);
        const ImVec2 min(IM_FLOOR(preview_top.x + (width - size.x) * 0.5f), preview_top.y);
        ImDrawList* draw_list = ImGui::GetWindowDrawList();
        draw_list->AddImage(app.preview_texture()->id(), min, ImVec2(min.x + size.x, min.y + size.y));
        if (part) {
            Rgba fill = palette::ACCENT;
            fill.a = PART_FILL_ALPHA;
            draw_list->AddRectFilled(part->Min, part->Max, to_u32(fill));
            draw_list->AddRect(part->Min, part->Max, to_u32(palette::ACCENT), 0.0f, 0, PART_BORDER);
        }
    }
}

// The recognized text, which the user may correct while no job runs, and once corrected the
// button that translates it again (as Ctrl + Enter in it does).
void draw_recognized_text(App& app, bool busy, const LocaleTexts& texts) {
    {
        FramedBox box(TEXT_BOX_LOOK);
        ImGui::BeginChild("recognized-text", ImVec2(0.0f, RECOGNIZED_HEIGHT));
        constexpr const char* FIELD = "##recognized-input";
        bool cut = false;
        if (busy) {
            read_only_text_field(FIELD, app.recognized_text(), texts.text("SourceHint"), BOX_TEXT_LOOK);
        } else if (std::string text = app.recognized_text();
                   text_field(FIELD, text, texts.text("SourceHint"), BOX_TEXT_LOOK, &cut)) {
            app.edit_recognized_text(std::move(text));
        }
        if (cut) app.report_message_cut();
        // The ID must be formed within the child window, where the field was drawn.
        app.note_recognized_text_focus(focus::has(ImGui::GetID(FIELD)));
        ImGui::EndChild();
    }
    // Asked after the field, so that an edit made in this frame can already bring up the button.
    if (!app.recognized_text_edited()) return;
    const std::string again = std::string(texts.text("TranslateAgain")) + "##translate-again";
    const float width = text_size(texts.text("TranslateAgain"), TEXT_SIZE.button).x + AGAIN_BUTTON_PADDING;
    // Moves the button to the right edge: with 400 available and a width of 130 it starts 270
    // further right.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - width);
    DisabledScope disabled(busy || is_blank(app.recognized_text()));
    if (styled_button(again.c_str(), ButtonStyle::Secondary, width, AGAIN_BUTTON_HEIGHT)) {
        app.request_translation(TextToTranslate::Recognized);
    }
    hover_text("Ctrl + Enter");
}

}  // namespace

void draw_screen_panel(App& app, WindowShell& shell, bool busy, const LocaleTexts& texts) {
    draw_paste_area(app, shell, busy, texts);
    gap(8.0f);

    bool open = false;
    {
        StyleScope scope;
        scope.font(TEXT_SIZE.recognized_header).colour(ImGuiCol_Text, palette::SECONDARY_TEXT);
        // From ### on the text alone makes up the ID, so the expander stays open or closed when
        // the interface language changes.
        const std::string header = std::string(texts.text("Recognized")) + "###recognized-expander";
        open = ImGui::TreeNodeEx(header.c_str(), ImGuiTreeNodeFlags_SpanAvailWidth);
    }
    const ImGuiID expander = ImGui::GetItemID();
    const ImRect rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    // The toolkit keeps a tree node's open state in this storage under the node's ID, so writing
    // the opposite value toggles it from the next frame on. `open` keeps this frame's value, which
    // must decide about TreePop, since only an open node was pushed.
    if (focus::item(expander, {rect, 0.0f}).activated) ImGui::GetStateStorage()->SetInt(expander, open ? 0 : 1);
    if (open) {
        draw_recognized_text(app, busy, texts);
        ImGui::TreePop();
    }
    gap(10.0f);
}

}  // namespace glimtra::view
