#include <cmath>
#include <numbers>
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
constexpr float MESSAGE_SIZE = 14.0f;
constexpr float NOTE_SIZE = 13.0f;

void draw_spinner(ImDrawList* draw_list, ImVec2 centre, float radius) {
    constexpr float SWEEP = 1.5f * std::numbers::pi_v<float>;
    const auto start = static_cast<float>(ImGui::GetTime() * 4.0);
    draw_list->PathClear();
    draw_list->PathArcTo(centre, radius, start, start + SWEEP, 24);
    draw_list->PathStroke(to_u32(palette::ACCENT), 0, 2.5f);
}

// The spinner is also the cancel control: pointed at, it shows a cross; a click gives the job up.
void draw_cancel_control(App& app, const LocaleTexts& texts, ImVec2 corner) {
    ImGui::SetCursorScreenPos(corner);
    const bool clicked = ImGui::InvisibleButton("##cancel-job", ImVec2(SPINNER_SIZE, SPINNER_SIZE));
    if (ImGui::IsItemHovered()) {
        const float arm = SPINNER_SIZE * 0.18f;
        const ImVec2 centre(corner.x + SPINNER_SIZE * 0.5f, corner.y + SPINNER_SIZE * 0.5f);
        ImDrawList* draw_list = ImGui::GetWindowDrawList();
        draw_list->AddLine(ImVec2(centre.x - arm, centre.y - arm), ImVec2(centre.x + arm, centre.y + arm),
                           to_u32(palette::TEXT), 2.0f);
        draw_list->AddLine(ImVec2(centre.x - arm, centre.y + arm), ImVec2(centre.x + arm, centre.y - arm),
                           to_u32(palette::TEXT), 2.0f);
    }
    hover_text(texts.text("CancelJob"));
    if (clicked) cancel_job(app);
}

}  // namespace

void draw_status_bar(App& app, bool busy, const LocaleTexts& texts) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float width = viewport->Size.x;
    const float indicator_width = busy ? SPINNER_SIZE : INDICATOR_WIDTH;
    const float message_x = indicator_width + ImGui::GetStyle().ItemSpacing.x;
    const float message_wrap = std::max(width - 2.0f * PADDING_X - message_x, 1.0f);

    const std::string message = format_status(texts, app.status);
    ImFont* message_font = font(MESSAGE_SIZE);
    const ImVec2 message_size =
        message_font->CalcTextSizeA(MESSAGE_SIZE, FLT_MAX, message_wrap, message.c_str());
    const float first_row = std::max(INDICATOR_HEIGHT, message_size.y);

    std::string note;
    ImVec2 note_size(0.0f, 0.0f);
    const float note_wrap = std::max(width - 2.0f * PADDING_X, 1.0f);
    ImFont* note_font = font(NOTE_SIZE);
    if (app.status_note) {
        note = texts.format("OcrFallback", *app.status_note);
        note_size = note_font->CalcTextSizeA(NOTE_SIZE, FLT_MAX, note_wrap, note.c_str());
    }
    const float content_height =
        first_row + (app.status_note ? ImGui::GetStyle().ItemSpacing.y + note_size.y : 0.0f);
    const float height = std::ceil(content_height + 2.0f * PADDING_Y);

    const ImVec2 pos(viewport->Pos.x, viewport->Pos.y + viewport->Size.y - height);
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(ImVec2(width, height));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_vec4(palette::STATUS_BAR));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(PADDING_X, PADDING_Y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::Begin(STATUS_BAR_WINDOW, nullptr, PANEL_WINDOW_FLAGS);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();

    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    draw_list->PushClipRect(pos, ImVec2(pos.x + width, pos.y + height), false);
    draw_list->AddLine(ImVec2(pos.x, pos.y + 0.5f), ImVec2(pos.x + width, pos.y + 0.5f),
                       ImGui::GetColorU32(ImGuiCol_Separator), 1.0f);
    draw_list->PopClipRect();

    const ImVec2 origin(pos.x + PADDING_X, pos.y + PADDING_Y);
    const ImVec2 indicator_centre(origin.x + indicator_width * 0.5f,
                                  origin.y + INDICATOR_HEIGHT * 0.5f);
    if (busy) {
        draw_spinner(draw_list, indicator_centre, SPINNER_SIZE * 0.5f - 2.0f);
        draw_cancel_control(app, texts, ImVec2(origin.x, origin.y + (INDICATOR_HEIGHT - SPINNER_SIZE) * 0.5f));
    } else {
        const Rgba dot = is_error_key(app.status.key) ? palette::ERROR_DOT : palette::ACCENT;
        draw_list->AddCircleFilled(indicator_centre, DOT_RADIUS, to_u32(dot), 16);
    }
    const float message_y = origin.y + std::max(0.0f, (INDICATOR_HEIGHT - message_size.y) * 0.5f);
    draw_list->AddText(message_font, MESSAGE_SIZE, ImVec2(origin.x + message_x, std::floor(message_y)),
                       to_u32(palette::TEXT), message.c_str(), nullptr, message_wrap);
    if (app.status_note) {
        const float note_y = origin.y + first_row + ImGui::GetStyle().ItemSpacing.y;
        draw_list->AddText(note_font, NOTE_SIZE, ImVec2(origin.x, note_y), to_u32(palette::SECONDARY_TEXT),
                           note.c_str(), nullptr, note_wrap);
    }
    ImGui::End();
}

}  // namespace glimtra::view
