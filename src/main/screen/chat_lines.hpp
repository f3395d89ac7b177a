#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "main/screen/recognition.hpp"

namespace glimtra {

// The lines of a reading, without the white space around each and without blank lines.
std::vector<std::string> split_chat_lines(std::string_view text);

// Whether a chat line opens with a speaker or a time: a bracketed part ("[Kaya]", "<Mira>",
// "(12:30)") or a colon after at most three short words ("Kaya:", "Mira Stone:", "12:30").
bool has_speaker_prefix(std::string_view line);

// The messages of a reading of a chat box: its lines (split_chat_lines), less the lines the reader
// is unsure of, with a line that a message wrapped onto joined to it. `shapes` holds one for each
// line, or none when the reader did not tell where its lines lie. A line is a message's
// continuation when it lacks the speaker prefix that the chat's messages open with (a third of the
// lines or more have one) and, where the lines' shapes are known, it is indented or the line
// before reached the right edge (the next word would not have fitted there; the edge is where the
// widest line ends). A chat without prefixes is joined by the shapes alone, and only where the
// line before does not end a sentence and the line does not start with a capital. Joined lines
// are separated by a space, except where a monospaced chat cut a word at the edge.
std::vector<std::string> chat_messages(std::string_view text, const std::vector<LineShape>& shapes);

// Whether two readings of a line are the same line: equal but for a few characters that the
// recognition read differently (about one in eight, compared character by character), and with the
// same numbers: lines that differ in a number are other lines ("wave 11", "wave 12").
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
