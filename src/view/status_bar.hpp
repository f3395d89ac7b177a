#pragma once

#include <optional>
#include <string>
#include <vector>

namespace glimtra::view {

// The status bar shows at most this many lines of text; what does not fit ends in "…" and is
// shown whole in the bar's tooltip.
inline constexpr std::size_t STATUS_LINES = 2;

struct StatusLayout {
    std::vector<std::string> message;  // lines of the message, the first beside the indicator
    std::vector<std::string> note;     // lines of the note under it, if any
    bool cut = false;                  // some text did not fit
    float height = 0.0f;               // of the whole bar, in points
};

// Lays out the message (and the note, which then takes the second line) for a bar `width`
// points wide. Needs the interface's fonts.
StatusLayout lay_out_status(const std::string& message, const std::optional<std::string>& note, float width,
                            bool busy);

}  // namespace glimtra::view
