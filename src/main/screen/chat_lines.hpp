#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace glimtra {

// The lines of a reading, without the white space around each and without blank lines.
std::vector<std::string> split_chat_lines(std::string_view text);

// Whether two readings of a line are the same line: equal but for a few characters that the
// recognition read differently (about one in eight, compared character by character).
bool same_chat_line(std::string_view a, std::string_view b);

// The lines of `current` that were not in `previous`, the reading before it of the same chat box.
// Lines scroll up and the oldest leave at the top, so the two readings are aligned line by line
// (in order, each line of one paired with at most one of the other; equal readings count more than
// near ones). What `current` has below its
// last paired line is new. Where one reading has more lines than the other between two paired
// lines, the extra lines of `current` are new as well (a line the earlier reading missed); lines
// above the first paired line are taken for old lines half scrolled out. With no line in common,
// every line is new.
std::vector<std::string> new_chat_lines(const std::vector<std::string>& previous,
                                        const std::vector<std::string>& current);

}  // namespace glimtra
