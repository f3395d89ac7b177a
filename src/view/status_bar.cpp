/*
 * Draws the status bar along the bottom of the main viewport: a dot or, while a job runs, a
 * spinner and a cancel button, then the message and an optional note. lay_out_status breaks the
 * texts into lines and works out the bar's height without drawing; draw_status_bar places the
 * window and paints from that result. The two compute the same widths and row heights separately,
 * so a change in one has to be made in the other. An invisible button over the text provides the
 * tooltip and the click that copies.
 */
#include "view/status_bar.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "main/app/status.hpp"
#include "view/fonts.hpp"
#include "view/layout.hpp"
#include "view/theme.hpp"
#include "view/view.hpp"
#include "view/widgets.hpp"

namespace glimtra::view {
namespace {

constexpr float PADDING_X = 18.0f;
constexpr float PADDING_Y = 13.0f;
constexpr float INDICATOR_WIDTH = 10.0f;
constexpr float INDICATOR_HEIGHT = 21.0f;
constexpr float DOT_RADIUS = 3.5f;
constexpr float SPINNER_SIZE = 21.0f;
constexpr float CANCEL_WIDTH = 96.0f;
constexpr float CANCEL_HEIGHT = INDICATOR_HEIGHT;  // the bar keeps its height while a job runs

void draw_spinner(ImDrawList* draw_list, ImVec2 centre, float radius) {
    constexpr float SWEEP = 1.5f * std::numbers::pi_v<float>;
    // Four radians a second, a full turn in about 1.6 seconds. The product is taken in double and
    // then narrowed.
    const auto start = static_cast<float>(ImGui::GetTime() * 4.0);
    draw_list->PathClear();
    draw_list->PathArcTo(centre, radius, start, start + SWEEP, 24);
    draw_list->PathStroke(to_u32(palette::ACCENT), 0, 2.5f);
}

// While a job runs, a button at the bar's right end gives it up (as Esc does when the window has
// the keyboard); a click works whether or not the window has it.
void draw_cancel_button(App& app, const LocaleTexts& texts, ImVec2 top_right) {
    ImGui::SetCursorScreenPos(ImVec2(top_right.x - CANCEL_WIDTH, top_right.y + (INDICATOR_HEIGHT - CANCEL_HEIGHT) * 0.5f));
    const std::string label = std::string(texts.text("CancelButton")) + "##cancel-job";
    if (styled_button(label.c_str(), ButtonStyle::Secondary, CANCEL_WIDTH, CANCEL_HEIGHT)) app.cancel_job();
    hover_text(texts.text("CancelJob"));
}

}  // namespace

StatusLayout lay_out_status(const std::string& message, const std::optional<std::string>& note, float width,
                            bool busy) {
    const float indicator_width = busy ? SPINNER_SIZE : INDICATOR_WIDTH;
    const float text_width = std::max(width - 2.0f * PADDING_X, 1.0f);
    const float cancel_width = busy ? CANCEL_WIDTH + ImGui::GetStyle().ItemSpacing.x : 0.0f;
    // Example with a width of 400 and a spacing of 8: the text has 364 points. Idle, the message
    // gets 364 - 10 - 8 = 346; busy, 364 - 21 - 8 - 104 = 239. The floor of 1 keeps the width
    // positive in a very narrow window.
    const float message_width =
        std::max(text_width - indicator_width - ImGui::GetStyle().ItemSpacing.x - cancel_width, 1.0f);
    StatusLayout layout;
    bool message_cut = false;
    bool note_cut = false;
    const std::size_t message_lines = note ? STATUS_LINES - 1 : STATUS_LINES;
    layout.message = fit_lines(message, TEXT_SIZE.status_message, message_width, message_lines, &message_cut);
    // The note lies below the indicator and the button, so it may use the whole text width.
    if (note) layout.note = fit_lines(*note, TEXT_SIZE.status_note, text_width, 1, &note_cut);
    layout.cut = message_cut || note_cut;

    const float first_row =
        std::max(INDICATOR_HEIGHT, static_cast<float>(layout.message.size()) * TEXT_SIZE.status_message);
    const float note_height =
        note ? ImGui::GetStyle().ItemSpacing.y + static_cast<float>(layout.note.size()) * TEXT_SIZE.status_note : 0.0f;
    // A 21-point row without a note gives 21 + 26 = 47. Rounding up gives whole points without
    // cutting into the text.
    layout.height = std::ceil(first_row + note_height + 2.0f * PADDING_Y);
    return layout;
}

void draw_status_bar(App& app, bool busy, const LocaleTexts& texts) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float width = viewport->Size.x;
    const float indicator_width = busy ? SPINNER_SIZE : INDICATOR_WIDTH;
    // Has to agree with the indicator width and spacing that lay_out_status subtracted, or the
    // lines would not end where they were measured to.
    const float message_x = indicator_width + ImGui::GetStyle().ItemSpacing.x;

    const std::string message = texts.format(app.status());
    std::optional<std::string> note;
    if (app.status_note()) note = texts.format("OcrFallback", *app.status_note());
    const StatusLayout layout = lay_out_status(message, note, width, busy);
    const float height = layout.height;

    const ImVec2 pos(viewport->Pos.x, viewport->Pos.y + viewport->Size.y - height);
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(ImVec2(width, height));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_vec4(palette::STATUS_BAR));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(PADDING_X, PADDING_Y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::Begin(STATUS_BAR_WINDOW, nullptr, PANEL_WINDOW_FLAGS);
    // Begin has already read these styles, so they are undone here and do not reach the tooltip
    // opened later.
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();

    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    // The window's own clip leaves out part of its padding; passing false replaces it, so the line
    // runs across the full width.
    draw_list->PushClipRect(pos, ImVec2(pos.x + width, pos.y + height), false);
    draw_list->AddLine(ImVec2(pos.x, pos.y + 0.5f), ImVec2(pos.x + width, pos.y + 0.5f),
                       ImGui::GetColorU32(ImGuiCol_Separator), 1.0f);
    draw_list->PopClipRect();

    const ImVec2 origin(pos.x + PADDING_X, pos.y + PADDING_Y);
    const ImVec2 indicator_centre(origin.x + indicator_width * 0.5f,
                                  origin.y + INDICATOR_HEIGHT * 0.5f);
    if (busy) {
        // A radius of 8.5 leaves room for half the 2.5-point stroke inside the 21-point square.
        draw_spinner(draw_list, indicator_centre, SPINNER_SIZE * 0.5f - 2.0f);
        draw_cancel_button(app, texts, ImVec2(pos.x + width - PADDING_X, origin.y));
    } else {
        const Rgba dot = is_error_key(app.status().key) ? palette::ERROR_DOT : palette::ACCENT;
        draw_list->AddCircleFilled(indicator_centre, DOT_RADIUS, to_u32(dot), 16);
    }
    const float message_height = static_cast<float>(layout.message.size()) * TEXT_SIZE.status_message;
    // A message lower than the indicator is centred on it: with 15 points of text, (21 - 15) / 2 =
    // 3 points are left above. A taller one starts at the top.
    float y = std::floor(origin.y + std::max(0.0f, (INDICATOR_HEIGHT - message_height) * 0.5f));
    ImFont* message_font = font(TEXT_SIZE.status_message);
    for (const std::string& line : layout.message) {
        draw_list->AddText(message_font, TEXT_SIZE.status_message, ImVec2(origin.x + message_x, y),
                           to_u32(palette::TEXT), line.c_str());
        y += TEXT_SIZE.status_message;
    }
    if (note) {
        // The same row height as in lay_out_status, which reserved the space for the note.
        y = origin.y + std::max(INDICATOR_HEIGHT, message_height) + ImGui::GetStyle().ItemSpacing.y;
        ImFont* note_font = font(TEXT_SIZE.status_note);
        for (const std::string& line : layout.note) {
            draw_list->AddText(note_font, TEXT_SIZE.status_note, ImVec2(origin.x, y), to_u32(palette::SECONDARY_TEXT),
                               line.c_str());
            y += TEXT_SIZE.status_note;
        }
    }
    // The whole message is shown while the pointer rests on the bar, and a click copies it (an
    // install command, a failure to report). The status itself stays as it is.
    std::string whole = message;
    if (note) whole += "\n" + *note;
    // While a job runs the copy area leaves the cancel button out.
    const float copy_end = busy ? CANCEL_WIDTH + ImGui::GetStyle().ItemSpacing.x : 0.0f;
    // The cancel button has moved the cursor, so it is set again. The text went straight to the
    // draw list and takes no room in the layout, which leaves its place free for this button.
    ImGui::SetCursorScreenPos(origin);
    ImGui::InvisibleButton("status-copy", ImVec2(std::max(width - 2.0f * PADDING_X - copy_end, 1.0f),
                                                 std::max(height - 2.0f * PADDING_Y, 1.0f)));
    if (ImGui::IsItemClicked()) ImGui::SetClipboardText(whole.c_str());
    // A plain message that fits has no tooltip, though a click still copies it.
    if (ImGui::IsItemHovered() && (layout.cut || note || is_error_key(app.status().key))) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
        ImGui::TextUnformatted(whole.c_str());
        ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(palette::SECONDARY_TEXT));
        const std::string_view hint = texts.text("CopyStatus");
        ImGui::TextUnformatted(hint.data(), hint.data() + hint.size());
        ImGui::PopStyleColor();
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
    ImGui::End();
}

}  // namespace glimtra::view
