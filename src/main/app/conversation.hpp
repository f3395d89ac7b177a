#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace glimtra {

struct ConversationLine {
    std::string translation;
    std::string original;
    bool own = false;  // the player's own reply
};

// The conversation as it was translated, oldest first; it lives only while the program runs.
class Conversation {
public:
    static constexpr std::size_t MAX_LINES = 500;

    void add(ConversationLine line);
    // A whole translated text: line by line when both have as many lines, else as one entry.
    void add_text(std::string_view original, std::string_view translation, bool own);
    void clear();

    const std::deque<ConversationLine>& lines() const { return lines_; }
    // Grows with every line added, so a view can tell that something arrived.
    std::uint64_t added() const { return added_; }

private:
    std::deque<ConversationLine> lines_;
    std::uint64_t added_ = 0;
};

}  // namespace glimtra
