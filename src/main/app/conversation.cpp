#include "main/app/conversation.hpp"

#include <utility>

#include "main/screen/chat_lines.hpp"
#include "main/text/unicode_text.hpp"

namespace glimtra {

void Conversation::add(ConversationLine line) {
    lines_.push_back(std::move(line));
    ++added_;
    while (lines_.size() > MAX_LINES) lines_.pop_front();
}

void Conversation::add_text(std::string_view original, std::string_view translation, bool own) {
    if (is_blank(original) && is_blank(translation)) return;
    const auto originals = split_chat_lines(original);
    const auto translations = split_chat_lines(translation);
    if (originals.size() == translations.size()) {
        for (std::size_t i = 0; i < originals.size(); ++i) add({translations[i], originals[i], own});
        return;
    }
    add({std::string(translation), std::string(original), own});
}

void Conversation::clear() { lines_.clear(); }

}  // namespace glimtra
