/*
 * Keeps the log of translated lines and tells whether a chat message is in it already. add_text
 * pairs originals with translations and asks holds before it adds a line read from the screen; add
 * appends, then trims from the front. The trimming relies on bytes_, so each change to lines_ must
 * be counted there too.
 */
#include "main/app/conversation.hpp"

#include <algorithm>
#include <utility>

#include "main/screen/chat_lines.hpp"
#include "main/text/unicode_text.hpp"

namespace glimtra {

namespace {

std::size_t bytes_of(const ConversationLine& line) { return line.translation.size() + line.original.size(); }

}  // namespace

void Conversation::add(ConversationLine line) {
    bytes_ += bytes_of(line);
    lines_.push_back(std::move(line));
    ++added_;
    while (lines_.size() > MAX_LINES || (lines_.size() > 1 && bytes_ > MAX_BYTES)) {
        bytes_ -= bytes_of(lines_.front());
        lines_.pop_front();
    }
}

void Conversation::add_text(std::string_view original, std::string_view translation, bool own) {
    if (is_blank(original) && is_blank(translation)) return;
    const auto originals = split_chat_lines(original);
    const auto translations = split_chat_lines(translation);
    if (originals.size() == translations.size()) {
        for (std::size_t i = 0; i < originals.size(); ++i) {
            // Asked anew for each line, so that lines this loop has just added count as well.
            if (own || !holds(originals[i])) add({translations[i], originals[i], own});
        }
        return;
    }
    if (own || !holds(original)) add({std::string(translation), std::string(original), own});
}

bool Conversation::holds(std::string_view original) const {
    // A message may be in the log as the lines it was wrapped onto, read by a capture.
    constexpr std::size_t MOST_WRAPPED_LINES = 4;
    for (std::size_t first = 0; first < lines_.size(); ++first) {
        std::string joined;
        for (std::size_t at = first; at < lines_.size() && at < first + MOST_WRAPPED_LINES && !lines_[at].own; ++at) {
            joined += (joined.empty() ? "" : " ") + lines_[at].original;
            // Longer joins cannot match: for a message of 40 bytes the limit is 40 + 10 + 4 = 54.
            if (joined.size() > original.size() + original.size() / 4 + 4) break;
            if (same_chat_line(joined, original)) return true;
        }
    }
    return false;
}

void Conversation::clear() {
    lines_.clear();
    // added_ stays, so it never falls back to a count a view has seen.
    bytes_ = 0;
}

}  // namespace glimtra
