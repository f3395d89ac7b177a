/*
 * Draws the conversation log as a scrolling child window, built again from the app's lines on each
 * call. An entry is measured first, then reserved as one clickable area of that height, and its
 * texts are drawn over the area by hand. Measuring and drawing must use the same sizes, width and
 * gaps, or texts run into the next entry.
 */
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "view/chat_text.hpp"
#include "view/fonts.hpp"
#include "view/panels.hpp"
#include "view/theme.hpp"
#include "view/widgets.hpp"

namespace glimtra::view {
namespace {

constexpr float LINE_GAP = 2.0f;   // between a translation and its original
constexpr float ENTRY_GAP = 8.0f;  // between two entries
constexpr Rgba ORIGINAL_COLOUR{176, 192, 211, 170};  // the secondary text, dimmer

// Chat text, with every character chats use and emoji in colour.
float wrapped_height(std::string_view text, float size, float width) { return chat_text_height(text, size, width); }

void draw_wrapped(ImVec2 pos, std::string_view text, float size, Rgba colour, float width) {
    draw_chat_text(ImGui::GetWindowDrawList(), pos, text, size, to_u32(colour), width);
}

}  // namespace

void draw_conversation(App& app, const LocaleTexts& texts, float height) {
    const Conversation& conversation = app.conversation();
    StyleScope scope;
    scope.colour(ImGuiCol_ChildBg, TEXT_BOX_LOOK.fill)
        .colour(ImGuiCol_Border, *TEXT_BOX_LOOK.border)
        .var(ImGuiStyleVar_ChildRounding, TEXT_BOX_LOOK.radius)
        .var(ImGuiStyleVar_WindowPadding, ImVec2(TEXT_BOX_LOOK.padding, TEXT_BOX_LOOK.padding))
        .var(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, ENTRY_GAP));
    ImGui::BeginChild("conversation-log", ImVec2(0.0f, height), true);
    // Read inside the child, so its padding and scrollbar are already taken off.
    const float width = ImGui::GetContentRegionAvail().x;

    if (conversation.lines().empty()) {
        label(texts.text("OutputHint"), BOX_TEXT_LOOK.size, palette::SECONDARY_TEXT, true);
    }
    const std::string_view own_mark = texts.text("OwnLine");
    std::size_t index = 0;
    // Filled by a click in the loop and passed on after EndChild, so the app is not asked to copy
    // while its lines are being walked.
    std::optional<std::string> copy;
    for (const ConversationLine& line : conversation.lines()) {
        const float mark = line.own ? wrapped_height(own_mark, TEXT_SIZE.own_mark, width) + LINE_GAP : 0.0f;
        const float translation = wrapped_height(line.translation, TEXT_SIZE.translation, width);
        const float original = wrapped_height(line.original, TEXT_SIZE.original, width);
        // A translation without height brings no gap: heights of 20 and 15 give 20 + 2 + 15 = 37,
        // but 0 and 15 give 15.
        const float entry = mark + translation + (translation > 0.0f ? LINE_GAP : 0.0f) + original;

        const ImVec2 top = ImGui::GetCursorScreenPos();
        // The entries share one label, so the index keeps their IDs apart.
        ImGui::PushID(static_cast<int>(index++));
        // The whole entry is one selectable: a click copies its translation.
        if (ImGui::Selectable("##entry", false, ImGuiSelectableFlags_None, ImVec2(width, entry))) {
            copy = line.translation;
        }
        ImGui::PopID();
        // An entry out of view skips its drawing, but its selectable has already taken up the
        // height, so the scroll range stays right.
        if (!ImGui::IsRectVisible(top, ImVec2(top.x + width, top.y + entry))) continue;
        float y = top.y;
        if (line.own) {
            draw_wrapped(ImVec2(top.x, y), own_mark, TEXT_SIZE.own_mark, palette::ACCENT, width);
            y += mark;
        }
        draw_wrapped(ImVec2(top.x, y), line.translation, TEXT_SIZE.translation,
                     line.own ? palette::ACCENT : palette::TEXT, width);
        if (translation > 0.0f) y += translation + LINE_GAP;
        draw_wrapped(ImVec2(top.x, y), line.original, TEXT_SIZE.original, ORIGINAL_COLOUR, width);
    }

    // Newest at the bottom: a line that arrives scrolls the log down to it.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID seen_key = ImGui::GetID("conversation-seen");
    // Masked to 31 bits the count is not negative, so it differs from the default -1 and the first
    // frame scrolls too.
    const int added = static_cast<int>(conversation.added() & 0x7fffffff);
    if (storage->GetInt(seen_key, -1) != added) {
        storage->SetInt(seen_key, added);
        ImGui::SetScrollHereY(1.0f);
    }
    ImGui::EndChild();
    if (copy) app.copy_translation(*copy);
}

}  // namespace glimtra::view
