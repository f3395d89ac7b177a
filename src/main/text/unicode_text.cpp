/*
 * Steps through, classifies and rewrites UTF-8 text by byte offset, with libunistring supplying
 * decoding, character properties and word boundaries. decode_utf8_at is the base of the forward
 * loops: it reports a malformed byte as one valueless character of length 1, so they always
 * advance and such bytes are handled alike throughout. previous_char is its counterpart for going
 * backwards. The grapheme functions build on both, and word_segment uses previous_grapheme to pick
 * its piece at a line's end. No state is kept between calls, and functions returning string_view
 * point into the caller's text.
 */
#include <algorithm>
#include "main/text/unicode_text.hpp"

#include <unictype.h>
#include <unigbrk.h>
#include <unistr.h>
#include <uniwbrk.h>

#include <vector>

namespace glimtra {

// The bytes C3 A9 give U+00E9 with length 2; a lone A9, or a C3 cut off by the end of the text,
// gives no value and length 1. A NUL byte is an ordinary character with value 0, which clean_utf8
// relies on.
Utf8Char decode_utf8_at(std::string_view text, std::size_t pos) {
    ucs4_t value = 0;
    const int length =
        u8_mbtoucr(&value, reinterpret_cast<const std::uint8_t*>(text.data()) + pos, text.size() - pos);
    if (length <= 0) return {std::nullopt, 1};
    return {value, static_cast<std::size_t>(length)};
}

bool is_valid_utf8(std::string_view text) {
    return u8_check(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) == nullptr;
}

std::size_t previous_char(std::string_view text, std::size_t offset) {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(text.data());
    ucs4_t c = 0;
    const std::uint8_t* start = u8_prev(&c, begin + offset, begin);
    // u8_prev returns null when the bytes before offset do not form a character. Stepping back one
    // byte then matches the length decode_utf8_at gives a malformed byte. At offset 0 the
    // subtraction would wrap around.
    return start != nullptr ? static_cast<std::size_t>(start - begin) : offset - 1;
}

void append_utf8(std::string& out, char32_t c) {
    std::uint8_t bytes[6];
    const int length = u8_uctomb(bytes, c, sizeof bytes);
    // A surrogate or a value above U+10FFFF gives a negative length, and nothing is appended.
    if (length > 0) out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

bool is_white_space(char32_t c) { return uc_is_property_white_space(c); }

bool is_alphabetic(char32_t c) { return uc_is_property_alphabetic(c); }

bool is_uppercase(char32_t c) { return uc_is_property_uppercase(c); }

bool is_line_break(char32_t c) {
    return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Reads backwards over closing marks until another character decides: in `He left.")` the bracket
// and the quote are skipped and the full stop answers true. White space is not skipped, so a
// trailing space gives false, as do an empty text and one of closing marks only.
bool ends_sentence(std::string_view text) {
    const uc_general_category_t closing =
        uc_general_category_or(UC_CLOSE_PUNCTUATION, UC_FINAL_QUOTE_PUNCTUATION);
    const auto* begin = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::uint8_t* end = begin + text.size();
    while (end > begin) {
        ucs4_t c = 0;
        const std::uint8_t* previous = u8_prev(&c, end, begin);
        if (previous == nullptr) return false;
        // The ellipsis U+2026 lacks the Sentence_Terminal property, so it is tested by value.
        if (uc_is_property_sentence_terminal(c) || c == 0x2026) return true;
        // Straight quotes belong to neither closing category, since Unicode does not tell their
        // opening and closing use apart.
        if (c != '"' && c != '\'' && !uc_is_general_category(c, closing)) return false;
        end = previous;
    }
    return false;
}

namespace {

const std::uint8_t* bytes_of(std::string_view text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

// Where the line holding the character before `offset` starts: word boundaries never span a
// line feed, so they can be found from there.
std::size_t line_start_before(std::string_view text, std::size_t offset) {
    // With fewer than two bytes before offset no earlier line feed can exist, and offset - 2 would
    // wrap around.
    if (offset < 2) return 0;
    // Starting at offset - 2 leaves out the character just before offset, so a line feed there
    // counts as the end of its own line. In "ab\ncd", offset 3 gives 0 and offset 4 gives 3.
    const std::size_t feed = text.rfind('\n', offset - 2);
    return feed == std::string_view::npos ? 0 : feed + 1;
}

// True when a cluster starts at `offset` (inside the text) whatever precedes the character before
// it: that character is an ordinary one, a control or a line feed (not a regional indicator, a
// joiner, a prefix or a Hangul jamo, whose rules look further), and the next one does not extend.
bool certain_boundary(std::string_view text, std::size_t offset) {
    const Utf8Char before = decode_utf8_at(text, previous_char(text, offset));
    const Utf8Char after = decode_utf8_at(text, offset);
    if (!before.value || !after.value) return true;  // a malformed byte stands alone
    const int a = uc_graphemeclusterbreak_property(*before.value);
    const int b = uc_graphemeclusterbreak_property(*after.value);
    // A carriage return before offset is not accepted, because a line feed after it would join it.
    // A false answer only means that the boundary is not certain, and previous_grapheme then looks
    // further back.
    return (a == GBP_OTHER || a == GBP_CONTROL || a == GBP_LF) &&
           !(b == GBP_EXTEND || b == GBP_ZWJ || b == GBP_SPACINGMARK || b == GBP_EM);
}

}  // namespace

std::size_t next_grapheme(std::string_view text, std::size_t offset) {
    // The rules of Unicode's extended grapheme clusters (UAX #29). libunistring's own stepping
    // looks at two characters at a time, so it splits flags and emoji joined by U+200D.
    if (offset >= text.size()) return text.size();
    Utf8Char c = decode_utf8_at(text, offset);
    // A malformed byte is a cluster of its own; the loop below likewise stops in front of one.
    if (!c.value) return offset + 1;
    int before = uc_graphemeclusterbreak_property(*c.value);
    // Counts the regional indicators in a row up to the current character. An odd count means the
    // last one still lacks its partner, so a third indicator starts a new flag.
    int regional_run = before == GBP_RI ? 1 : 0;
    // An extended pictographic, then extensions, then perhaps a joiner: the next pictographic stays.
    bool pictographic = uc_is_property_extended_pictographic(*c.value);
    bool joined = false;
    std::size_t pos = offset + c.length;
    for (; pos < text.size(); pos += c.length) {
        c = decode_utf8_at(text, pos);
        if (!c.value) break;
        int after = uc_graphemeclusterbreak_property(*c.value);
        // Skin tones extend the character before them like any other extender.
        if (after == GBP_EM) after = GBP_EXTEND;
        // The order of the tests matters: CR LF must be kept together before the next test breaks
        // around controls, and that test must come before the extenders, so that an accent after a
        // line feed starts its own cluster.
        if (before == GBP_CR && after == GBP_LF) {  // each empty branch keeps the cluster going
        } else if (before == GBP_CR || before == GBP_LF || before == GBP_CONTROL || after == GBP_CR ||
                   after == GBP_LF || after == GBP_CONTROL) {
            break;
        } else if ((before == GBP_L && (after == GBP_L || after == GBP_V || after == GBP_LV || after == GBP_LVT)) ||
                   ((before == GBP_LV || before == GBP_V) && (after == GBP_V || after == GBP_T)) ||
                   ((before == GBP_LVT || before == GBP_T) && after == GBP_T)) {
        } else if (after == GBP_EXTEND || after == GBP_ZWJ || after == GBP_SPACINGMARK || before == GBP_PREPEND) {
        } else if (joined && uc_is_property_extended_pictographic(*c.value)) {
        } else if (before == GBP_RI && after == GBP_RI && regional_run % 2 == 1) {
        } else {
            break;
        }
        // Must be set before pictographic is overwritten, as it asks what came before the joiner.
        // For U+1F469 U+1F3FD U+200D U+1F4BB, the skin tone leaves pictographic true, the joiner
        // sets joined, and the last character is kept: one cluster of 15 bytes.
        joined = pictographic && after == GBP_ZWJ;
        if (after != GBP_EXTEND) pictographic = uc_is_property_extended_pictographic(*c.value);
        regional_run = after == GBP_RI ? regional_run + 1 : 0;
        before = after;
    }
    return pos;
}

// An offset inside a cluster gives the start of that cluster.
std::size_t previous_grapheme(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    if (offset == 0) return 0;
    // Back to a boundary that is certain whatever comes before it, then forward: flag pairs and
    // joined emoji can only be told from their start.
    std::size_t boundary = previous_char(text, offset);
    while (boundary > 0 && !certain_boundary(text, boundary)) boundary = previous_char(text, boundary);
    // Takes the last cluster start before offset. With "a" and two flags (17 bytes) and offset 17,
    // the search back stops at 1, the first step reaches 9, the next reaches 17, and the result is
    // 9.
    for (std::size_t next = next_grapheme(text, boundary); next < offset; next = next_grapheme(text, next)) {
        boundary = next;
    }
    return boundary;
}

std::pair<std::size_t, std::size_t> word_segment(std::string_view text, std::size_t offset) {
    if (text.empty()) return {0, 0};
    // At the end of a line or of the text, the piece before it.
    const bool at_end = offset >= text.size() || text[offset] == '\n' || text[offset] == '\r';
    // Moves onto the last cluster of the line. After a line feed there is nothing on this line to
    // move to, so an empty line keeps its offset and the line break itself becomes the piece.
    if (at_end && offset > 0 && text[offset - 1] != '\n') offset = previous_grapheme(text, offset);
    offset = std::min(offset, text.size() - 1);
    // Word boundaries never span a line feed either: look at this line only.
    const std::size_t line_begin = offset == 0 ? 0 : line_start_before(text, offset + 1);
    const std::size_t feed = text.find('\n', offset);
    // Normally the line feed is left out. When offset is on the feed itself, one byte more is
    // taken, so that the range is never empty: "ab\n" at offset 3 gives [2, 3).
    const std::size_t line_end = feed == std::string_view::npos ? text.size() : std::max(feed, offset + 1);
    std::vector<char> breaks(line_end - line_begin);
    // Marks with a nonzero value each byte that has a word boundary before it. The later bytes of
    // a character stay 0, so the two walks stop at character starts only.
    u8_wordbreaks(bytes_of(text) + line_begin, breaks.size(), breaks.data());
    std::size_t first = offset - line_begin;
    while (first > 0 && breaks[first] == 0) --first;
    std::size_t second = offset - line_begin + 1;
    while (second < breaks.size() && breaks[second] == 0) ++second;
    // The indexes count from the line's start and are shifted back to the whole text. In "foo
    // bar\nx" offset 7 moves to 6, and the piece is "bar", [4, 7).
    return {line_begin + first, line_begin + second};
}

bool is_emoji_cluster(std::string_view cluster) {
    const Utf8Char first = decode_utf8_at(cluster, 0);
    if (!first.value) return false;
    const char32_t c = *first.value;
    if (uc_is_property_regional_indicator(c)) return true;
    const Utf8Char second = decode_utf8_at(cluster, first.length);
    // Comes before the presentation test, so that a request for text form also overrides
    // characters drawn as emoji by default.
    if (first.length < cluster.size() && second.value == U'\uFE0E') return false;
    if (uc_is_property_emoji_presentation(c)) return true;
    // Digits and # have the Emoji property too, so a character alone is not enough here; from this
    // line on, something follows it.
    if (!uc_is_property_emoji(c) || first.length == cluster.size()) return false;
    if (second.value == U'\uFE0F' || second.value == U'\u20E3') return true;
    if (second.value && uc_is_property_emoji_modifier(*second.value) && uc_is_property_emoji_modifier_base(c)) return true;
    // Covers a joined sequence written without U+FE0F, such as U+2764 U+200D U+1F525.
    return uc_is_property_extended_pictographic(c) && cluster.find("\u200D") != std::string_view::npos;
}

bool is_invisible(char32_t c) { return uc_is_property_default_ignorable_code_point(c); }

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    // An empty search string matches everywhere without advancing pos, and the loop would not end.
    if (from.empty()) return std::string(text);
    std::string result;
    std::size_t pos = 0;
    // The search runs over the original text, so inserted text is not searched again, and matches
    // do not overlap: replacing "aa" by "b" in "aaa" gives "ba".
    for (std::size_t found = text.find(from); found != std::string_view::npos; found = text.find(from, pos)) {
        result.append(text.substr(pos, found - pos));
        result.append(to);
        pos = found + from.size();
    }
    result.append(text.substr(pos));
    return result;
}

bool is_blank(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char c = decode_utf8_at(text, pos);
        if (!is_white_space(c)) return false;
        pos += c.length;
    }
    return true;
}

std::string one_line(std::string_view text) {
    std::string result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // The run of white space from here, and whether it breaks the line.
        std::size_t end = pos;
        bool breaks = false;
        while (end < text.size()) {
            const Utf8Char c = decode_utf8_at(text, end);
            if (!is_white_space(c)) break;
            // Reading the value is allowed here because a character without one is not white space
            // and has already ended the loop.
            breaks = breaks || is_line_break(*c.value);
            end += c.length;
        }
        // No white space at pos: one character is copied as it is, malformed bytes included.
        if (end == pos) {
            end += decode_utf8_at(text, pos).length;
            result.append(text.substr(pos, end - pos));
        } else if (!breaks) {
            result.append(text.substr(pos, end - pos));
        } else if (pos != 0 && end != text.size()) {
            result += ' ';
        }
        pos = end;
    }
    return result;
}

std::string clean_utf8(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    // The space is held back until another character follows, so NULs at the end leave none, and
    // the test for an empty result drops those at the start: "\0a\0\0b\0" becomes "a b".
    bool after_nul = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char c = decode_utf8_at(text, pos);
        if (c.value && *c.value == 0) {
            after_nul = true;
        } else {
            if (after_nul && !clean.empty()) clean += ' ';
            after_nul = false;
            if (c.value) {
                clean.append(text.substr(pos, c.length));
            } else {
                append_utf8(clean, 0xFFFD);
            }
        }
        pos += c.length;
    }
    return clean;
}

std::size_t count_chars(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) pos += decode_utf8_at(text, pos).length;
    return count;
}

// Cuts between characters, not inside one: two characters of "né!" are 3 bytes. A grapheme cluster
// can still be divided.
std::string_view first_chars(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (; count > 0 && pos < text.size(); --count) pos += decode_utf8_at(text, pos).length;
    return text.substr(0, pos);
}

std::string_view trim_white_space(std::string_view text) {
    // Start and end begin crossed, and only a character that is not white space uncrosses them, so
    // an empty or blank text gives an empty view. For "  a b " they become 2 and 5.
    std::size_t start = text.size();
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char c = decode_utf8_at(text, pos);
        if (!is_white_space(c)) {
            start = std::min(start, pos);
            end = pos + c.length;
        }
        pos += c.length;
    }
    return start < end ? text.substr(start, end - start) : std::string_view{};
}

std::vector<std::string_view> non_blank_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Equality is allowed so that the piece after a final line feed is visited too; the last turn
    // sets start to size + 1 and ends the loop. A carriage return before the feed goes with the
    // trimming.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trim_white_space(text.substr(start, end - start));
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace glimtra
