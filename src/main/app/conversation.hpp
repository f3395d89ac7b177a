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
// The oldest lines go once there are more than MAX_LINES or their texts hold more than MAX_BYTES
// together; the newest line stays, however long.
class Conversation {
public:
    static constexpr std::size_t MAX_LINES = 500;
    static constexpr std::size_t MAX_BYTES = std::size_t{1} << 20;

    void add(ConversationLine line);
    // A whole translated text: line by line when both have as many lines, else as one entry. Lines
    // read from the screen (not `own`) that the log holds already are not added again.
    void add_text(std::string_view original, std::string_view translation, bool own);
    void clear();
    // Whether a message of a chat read from the screen is in the log already (same_chat_line), as
    // one entry or as the lines a capture read it in (up to four entries in a row).
    bool holds(std::string_view original) const;

    const std::deque<ConversationLine>& lines() const { return lines_; }
    // Grows with every line added, so a view can tell that something arrived.
    std::uint64_t added() const { return added_; }

private:
    std::deque<ConversationLine> lines_;
    std::size_t bytes_ = 0;  // of the lines' texts
    std::uint64_t added_ = 0;
};

}  // namespace glimtra
