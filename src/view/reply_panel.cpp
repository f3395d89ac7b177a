/*
 * Draws the reply mode's input: a heading with a clear button, the message box and the translate
 * button. A cleared message travels from the heading to the box, because only there can the text
 * field's ID be formed to keep the message for undo. App owns the message, and the field works on
 * a copy.
 */
#include <string>
#include <utility>

#include "main/text/unicode_text.hpp"
#include "view/focus.hpp"
#include "view/fonts.hpp"
#include "view/panels.hpp"
#include "view/text_field.hpp"
#include "view/theme.hpp"
#include "view/widgets.hpp"

namespace glimtra::view {
namespace {

const ImVec2 CLEAR_BUTTON(30.0f, 28.0f);
constexpr float MESSAGE_HEIGHT = 132.0f;
constexpr float TRANSLATE_HEIGHT = 44.0f;

// True when the clear button was clicked; the message it cleared goes to `cleared`.
bool draw_heading(App& app, const LocaleTexts& texts, std::string& cleared) {
    CentredRow row;
    const std::string_view heading = texts.text("YourMessage");
    row.place(0.0f, text_size(heading, TEXT_SIZE.message_heading).y);
    label(heading, TEXT_SIZE.message_heading, palette::TEXT);

    row.place(row.width() - CLEAR_BUTTON.x, CLEAR_BUTTON.y);
    const bool clicked = styled_button("×##clear", ButtonStyle::Secondary, CLEAR_BUTTON.x, CLEAR_BUTTON.y);
    hover_text(texts.text("Clear"));
    if (clicked) cleared = app.clear_reply();
    return clicked;
}

void draw_message_box(App& app, const LocaleTexts& texts, bool was_cleared, std::string cleared) {
    FramedBox box(TEXT_BOX_LOOK);
    ImGui::BeginChild("reply-scroll", ImVec2(0.0f, MESSAGE_HEIGHT));
    // Done inside the child window, whose ID is part of the field's hash; outside it the same name
    // would give another ID. The app's message is already the cleared one here, so both the old
    // and the new text are passed on.
    if (was_cleared) {
        const ImGuiID field = ImGui::GetID("##reply-input");
        keep_for_undo(field, std::move(cleared), app.reply_input());
        focus::take(field);
    }
    bool cut = false;
    // The copy goes back to the app only in a frame in which the field reports a change.
    std::string input = app.reply_input();
    if (text_field("##reply-input", input, texts.text("InputHint"), BOX_TEXT_LOOK, &cut)) {
        app.edit_reply(std::move(input));
    }
    if (cut) app.report_message_cut();
    if (focus::has(ImGui::GetID("##reply-input"))) app.note_message_box_focus();
    ImGui::EndChild();
}

}  // namespace

void draw_reply_panel(App& app, bool busy, const LocaleTexts& texts) {
    std::string cleared;
    const bool was_cleared = draw_heading(app, texts, cleared);
    draw_message_box(app, texts, was_cleared, std::move(cleared));
    gap(12.0f);
    {
        // Checked after the message box, so that text typed in this frame already counts.
        DisabledScope disabled(busy || is_blank(app.reply_input()));
        const std::string translate = replace_all(texts.text("Translate"), "→", "›") + "##translate";
        if (styled_button(translate.c_str(), ButtonStyle::Primary, ImGui::GetContentRegionAvail().x,
                          TRANSLATE_HEIGHT)) {
            app.request_translation(TextToTranslate::Reply);
        }
        hover_text(texts.text("TranslateCopyHint"));
    }
    gap(12.0f);
}

}  // namespace glimtra::view
