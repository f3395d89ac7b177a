/*
 * Draws the two parts of the card that both modes share: the row with the source and target menus,
 * and the translation with its buttons. The language row edits copies of the current mode's two
 * languages and hands them to the app only after the whole row is drawn. In screen mode the log's
 * height is settled over two frames: the output stores where the log ended, note_room_below_log
 * turns that into the height below it, and log_height subtracts this in the next frame. These
 * values live in the current window's state storage, so the calls must be made in the same window
 * and under the same ID stack.
 */
#include <algorithm>
#include <string>
#include <string_view>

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

// Part of the swap column's height only; the arrow itself is placed from the middle of the menus.
constexpr float ARROW_DROP = 29.0f;
constexpr std::string_view ARROW = "⇄";
constexpr float SWAP_RADIUS = 8.0f;
// The room between the two menus, including the item spacing on both sides of the swap control. It
// must stay above twice that spacing, because the rest is the control's width.
constexpr float MIDDLE_WIDTH = 30.0f;
const ImVec2 COPY_BUTTON(94.0f, 32.0f);
// Hashed with the ID stack when the value is read and when it is written, so both must happen at
// the same ID level.
constexpr const char* LOG_BELOW = "log-below";

// Label and menu form one group, so that the item rectangle after the call spans both. The row
// relies on this: the group's bottom is the menu's bottom.
bool language_column(const char* heading, const std::string& id, std::string& code, float width) {
    ImGui::BeginGroup();
    label(heading, TEXT_SIZE.language_label, palette::SECONDARY_TEXT);
    const bool changed = language_menu(id.c_str(), code, width);
    ImGui::EndGroup();
    return changed;
}

// The swap control between the menus: the arrow glyph, its ink centred on the menus, over a
// button as high as a menu. True when clicked.
bool swap_control(float menu_middle, float width, std::string_view hover) {
    const ImVec2 pos(ImGui::GetCursorScreenPos().x, IM_FLOOR(menu_middle - ROW_HEIGHT * 0.5f));
    ImGui::SetCursorScreenPos(pos);
    const ImVec2 size(width, ROW_HEIGHT);
    bool clicked = ImGui::InvisibleButton("swap-languages", size);
    const ImRect rect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    // Asked straight after the button, since GetItemID names the last item drawn. An activation
    // reported here counts like a click.
    clicked |= focus::item(ImGui::GetItemID(), {rect, SWAP_RADIUS}).activated;
    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) {
        draw_list->AddRectFilled(rect.Min, rect.Max, to_u32(palette::HOVER_FILL), SWAP_RADIUS);
    }
    hover_text(hover);

    ImFont* arrow_font = font(TEXT_SIZE.swap_arrow);
    const char32_t code = decode_utf8_at(ARROW, 0).value.value_or(0);
    const ImFontGlyph* glyph = arrow_font->FindGlyph(static_cast<ImWchar>(code));
    // The glyph's offsets are given at the font's own size. The scale is 1 when the font was baked
    // at the arrow's size and corrects the offsets when it was not.
    const float scale = TEXT_SIZE.swap_arrow / arrow_font->FontSize;
    const float left = IM_FLOOR(pos.x + (width - text_size(ARROW, TEXT_SIZE.swap_arrow).x) * 0.5f);
    // Y0 and Y1 are the ink's top and bottom, measured from the top of the text line. With 6 and
    // 18 at scale 1 the ink's middle lies 12 below that top, so the text starts 12 above the
    // menus' middle. Adding 0.5 before the floor rounds to the nearest whole coordinate.
    const float top = IM_FLOOR(menu_middle - (glyph->Y0 + glyph->Y1) * 0.5f * scale + 0.5f);
    draw_list->AddText(arrow_font, TEXT_SIZE.swap_arrow, ImVec2(left, top), to_u32(palette::ACCENT), ARROW.data(),
                       ARROW.data() + ARROW.size());
    return clicked;
}

}  // namespace

void draw_language_row(App& app, bool busy, const LocaleTexts& texts) {
    const bool screen = app.mode() == Mode::Screen;
    std::string source = screen ? app.settings().image_source : app.settings().text_source;
    std::string target = screen ? app.settings().image_target : app.settings().text_target;
    const std::string prefix(mode_name(app.mode()));
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // With 430 available and a spacing of 8, each menu is 200 wide and the swap control 14. The
    // control starts at 208 and the target menu at 230, which ends exactly at 430.
    const float width = (ImGui::GetContentRegionAvail().x - MIDDLE_WIDTH) * 0.5f;
    const float middle = MIDDLE_WIDTH - 2.0f * spacing;

    // Columns are placed explicitly: on a shared line the toolkit would lower the later labels to
    // the menus' text baseline.
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // The lowest edge of the columns so far. next_column reads the last item's rectangle, so it
    // must be called right after a column's group has ended.
    float bottom = start.y;
    const auto next_column = [&](float x) {
        bottom = std::max(bottom, ImGui::GetItemRectMax().y);
        ImGui::SetCursorScreenPos(ImVec2(start.x + x, start.y));
    };
    bool source_changed = false;
    bool target_changed = false;
    bool swapped = false;
    {
        DisabledScope disabled(busy);
        const std::string source_heading(texts.text("Source"));
        source_changed = language_column(source_heading.c_str(), prefix + "-source", source, width);

        // Read while the source column is still the last item; its bottom edge is that of the
        // menu.
        const float menu_middle = ImGui::GetItemRectMax().y - ROW_HEIGHT * 0.5f;
        next_column(width + spacing);
        // The column keeps the height it has always had: a 29-point drop and a line of the glyph.
        ImGui::BeginGroup();
        const ImVec2 column_top = ImGui::GetCursorScreenPos();
        swapped = swap_control(menu_middle, middle, texts.text("Swap"));
        // The swap control moved the cursor, so it goes back to the column's top before the two
        // empty items give the group its height.
        ImGui::SetCursorScreenPos(column_top);
        ImGui::Dummy(ImVec2(middle, ARROW_DROP));
        ImGui::Dummy(ImVec2(middle, text_size(ARROW, TEXT_SIZE.swap_arrow).y));
        ImGui::EndGroup();

        next_column(width + middle + 2.0f * spacing);
        const std::string target_heading(texts.text("Target"));
        target_changed = language_column(target_heading.c_str(), prefix + "-target", target, width);
        // No column follows. The call counts the target column's bottom and returns the cursor to
        // the row's start, from where the empty item below reserves the whole row's height.
        next_column(0.0f);
    }
    ImGui::Dummy(ImVec2(0.0f, bottom - start.y));

    // Both languages are passed on even if only one changed. A choice in a menu takes precedence
    // over a swap in the same frame.
    if (source_changed || target_changed) {
        app.choose_languages(std::move(source), std::move(target));
    } else if (swapped) {
        app.swap_languages();
    }
}

namespace {

constexpr float MIN_LOG_HEIGHT = 180.0f;

// The log takes the height the scrolling area has left, at least MIN_LOG_HEIGHT: the area's
// height less what stands above the log and what the last frame drew below it.
float log_height() {
    // The cursor position includes the scroll offset, so scrolling does not change the result. In
    // an area 600 high with the log starting at 250 and 40 below it, the log gets 310; starting at
    // 450 it would get 110 and so takes the minimum. Before anything has been stored, the room
    // below counts as 0 and the next frame corrects the height.
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float below = ImGui::GetStateStorage()->GetFloat(ImGui::GetID(LOG_BELOW), 0.0f);
    return std::max(MIN_LOG_HEIGHT, IM_FLOOR(window->InnerRect.GetHeight() - ImGui::GetCursorPosY() - below));
}

// True in the frame in which a new translation is first shown in the current mode.
bool translation_arrived(Mode mode, const std::string& translation) {
    // Each mode has its own key, so switching modes does not compare one mode's text with the
    // other's. A text that changed while its mode was hidden counts as new when the mode is shown
    // again.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID(mode == Mode::Screen ? "screen-translation-seen" : "reply-translation-seen");
    // Stored as the text's hash plus one; 0 until the first frame has seen a translation.
    const int seen = static_cast<int>(ImHashStr(translation.data(), translation.size()) | 1u);
    const int before = storage->GetInt(key, 0);
    storage->SetInt(key, seen);
    // The first test keeps a text already present in the first frame from counting as new. The
    // same text translated again is not noticed, as its hash is unchanged.
    return before != 0 && before != seen && !translation.empty();
}

}  // namespace

void draw_translation_output(App& app, const LocaleTexts& texts) {
    const bool screen = app.mode() == Mode::Screen;
    const std::string& translation = screen ? app.screen_translation() : app.reply_translation();
    const ImVec2 top = ImGui::GetCursorScreenPos();
    {
        CentredRow row;
        const std::string_view heading = texts.text("Translation");
        row.place(0.0f, text_size(heading, TEXT_SIZE.output_heading).y);
        label(heading, TEXT_SIZE.output_heading, palette::TEXT);

        // The buttons are placed from right to left. In a row 500 wide with a spacing of 8, they
        // start at 406, 304 and 202.
        float right = row.width() - COPY_BUTTON.x;
        row.place(right, COPY_BUTTON.y);
        {
            DisabledScope disabled(translation.empty());
            const std::string copy_label = std::string(texts.text("Copy")) + "##copy";
            if (styled_button(copy_label.c_str(), ButtonStyle::Secondary, COPY_BUTTON.x, COPY_BUTTON.y)) {
                // The call gets a copy of its own, which stays intact even if the app changes its
                // translation meanwhile.
                const std::string copy = translation;
                app.copy_translation(copy);
            }
        }
        if (screen) {
            const float spacing = ImGui::GetStyle().ItemSpacing.x;
            right -= spacing + COPY_BUTTON.x;
            row.place(right, COPY_BUTTON.y);
            // Once cleared, the same button brings the log back until a new entry arrives.
            const bool undo = app.can_undo_clear();
            // Clear needs lines to clear, while undo must stay available although the log is then
            // empty.
            DisabledScope disabled(!undo && app.conversation().lines().empty());
            const std::string clear_label = std::string(texts.text(undo ? TextKey("UndoClear") : TextKey("ClearLog"))) + "##clear-log";
            if (styled_button(clear_label.c_str(), ButtonStyle::Secondary, COPY_BUTTON.x, COPY_BUTTON.y)) {
                if (undo) {
                    app.undo_clear_conversation();
                } else {
                    app.clear_conversation();
                }
            }
        }
        if (screen && app.follow().active) {
            const float spacing = ImGui::GetStyle().ItemSpacing.x;
            right -= spacing + COPY_BUTTON.x;
            row.place(right, COPY_BUTTON.y);
            const std::string stop_label = std::string(texts.text("StopFollowing")) + "##stop-following";
            if (styled_button(stop_label.c_str(), ButtonStyle::Primary, COPY_BUTTON.x, COPY_BUTTON.y)) {
                app.stop_following();
            }
        }
    }
    if (screen) {
        // Ctrl + Z that no text field took undoes Clear.
        if (app.can_undo_clear() && ImGui::GetIO().KeyCtrl && focus::take_key(ImGuiKey_Z, false)) {
            app.undo_clear_conversation();
        }
        // The height is worked out here, below the heading row and before the conversation is
        // begun, because it depends on the cursor and on the current window.
        draw_conversation(app, texts, log_height());
    } else {
        read_only_text_box(translation, texts.text("OutputHint"), 112.0f, "translation-output");
    }
    // A translation that arrives below the fold is scrolled into view.
    if (translation_arrived(app.mode(), translation)) {
        ImGui::ScrollToRect(ImGui::GetCurrentWindow(), ImRect(top, ImGui::GetItemRectMax()),
                            ImGuiScrollFlags_KeepVisibleEdgeY);
    }
    // Taken before the gap and the key hint, which would replace the log as the last item.
    const float output_bottom = ImGui::GetItemRectMax().y;
    gap(7.0f);
    label(screen ? "Ctrl + V" : "Ctrl + Enter", TEXT_SIZE.key_hint, palette::SECONDARY_TEXT);
    if (screen) ImGui::GetStateStorage()->SetFloat(ImGui::GetID("log-bottom"), output_bottom);
}

// The stored bottom is used once and reset to -1, so a frame without a log, as in reply mode,
// leaves the last known room unchanged. Both positions are screen coordinates, so scrolling
// cancels out: a log ending at 700 and content reaching 742 leave 42 below.
void note_room_below_log() {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const float log_bottom = storage->GetFloat(ImGui::GetID("log-bottom"), -1.0f);
    if (log_bottom < 0.0f) return;
    storage->SetFloat(ImGui::GetID("log-bottom"), -1.0f);
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    storage->SetFloat(ImGui::GetID(LOG_BELOW), std::max(0.0f, window->DC.CursorMaxPos.y - log_bottom));
}

}  // namespace glimtra::view
