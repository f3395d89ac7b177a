#include "main/screen/chat_lines.hpp"

#include <algorithm>
#include <cstddef>

#include "main/text/unicode_text.hpp"

namespace glimtra {
namespace {

// Characters that the recognition may read differently in two readings of the same line.
constexpr std::size_t CHARACTERS_PER_ALLOWED_DIFFERENCE = 8;

std::u32string characters_of(std::string_view text) {
    std::u32string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char c = decode_utf8_at(text, pos);
        out.push_back(c.value.value_or(U'\uFFFD'));
        pos += c.length;
    }
    return out;
}

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The numbers of a line, in order: its runs of digits that no letter touches ("11", "3", the "12"
// and "30" of "12:30"; not the "1" of "genera1", which is more likely a misread letter).
std::vector<std::u32string> numbers_of(const std::u32string& line) {
    std::vector<std::u32string> numbers;
    for (std::size_t at = 0; at < line.size();) {
        if (!is_digit(line[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < line.size() && is_digit(line[end])) ++end;
        const bool touched = (at > 0 && is_alphabetic(line[at - 1])) || (end < line.size() && is_alphabetic(line[end]));
        if (!touched) numbers.push_back(line.substr(at, end - at));
        at = end;
    }
    return numbers;
}

// Levenshtein distance, stopping early once it is certain to exceed `limit`.
std::size_t edit_distance(const std::u32string& a, const std::u32string& b, std::size_t limit) {
    const std::size_t longer = std::max(a.size(), b.size());
    const std::size_t shorter = std::min(a.size(), b.size());
    if (longer - shorter > limit) return limit + 1;
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        std::size_t best = row[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
            best = std::min(best, row[j]);
        }
        if (best > limit) return limit + 1;
    }
    return row[b.size()];
}

// How alike two readings of a line are: 0 when they are not the same line. The same pixels read
// the same way, so an equal reading weighs more than two near ones: where neighbouring lines of a
// chat look alike ("line 11", "line 12"), the lines that scrolled up unchanged win over pairing
// every line with its neighbour.
constexpr std::size_t EQUAL_WEIGHT = 1000;

std::size_t likeness(std::string_view a, std::string_view b) {
    if (a == b) return EQUAL_WEIGHT;
    const std::u32string left = characters_of(a);
    const std::u32string right = characters_of(b);
    if (numbers_of(left) != numbers_of(right)) return 0;
    const std::size_t allowed = std::max(left.size(), right.size()) / CHARACTERS_PER_ALLOWED_DIFFERENCE;
    const std::size_t distance = edit_distance(left, right, allowed);
    if (distance > allowed) return 0;
    return EQUAL_WEIGHT / 2 - (EQUAL_WEIGHT / 4) * distance / (allowed + 1);
}

// A line of a reading, its shape, and what its shape says.
struct ShapedLine {
    std::u32string characters;
    const LineShape* shape = nullptr;
    double character_width = 0;  // the line's width over its characters
};

std::size_t first_word_length(const std::u32string& line) {
    std::size_t n = 0;
    while (n < line.size() && !is_white_space(line[n])) ++n;
    return n;
}

// The lines' characters are all about as wide: a terminal or a monospaced chat font.
bool monospaced(const std::vector<ShapedLine>& lines) {
    std::vector<double> widths;
    for (const ShapedLine& line : lines) {
        if (line.shape != nullptr && line.characters.size() >= 10) widths.push_back(line.character_width);
    }
    if (widths.size() < 2) return false;
    const auto [narrowest, widest] = std::minmax_element(widths.begin(), widths.end());
    return *widest <= *narrowest * 1.06;
}

}  // namespace

bool has_speaker_prefix(std::string_view line) {
    const std::u32string characters = characters_of(line);
    if (characters.empty()) return false;
    constexpr std::size_t LONGEST_PREFIX = 32;
    const char32_t opening = characters[0];
    const char32_t closing = opening == U'[' ? U']' : opening == U'<' ? U'>' : opening == U'(' ? U')'
                             : opening == U'{' ? U'}' : 0;
    if (closing != 0) {
        const std::size_t end = characters.find(closing, 1);
        if (end != std::u32string::npos && end > 1 && end <= LONGEST_PREFIX) return true;
    }
    std::size_t spaces = 0;
    for (std::size_t i = 1; i < characters.size() && i <= LONGEST_PREFIX; ++i) {
        if (characters[i] == U':' || characters[i] == U'\uFF1A') return !is_white_space(characters[i - 1]);
        if (is_white_space(characters[i]) && ++spaces > 2) return false;
    }
    return false;
}

std::vector<std::string> chat_messages(std::string_view text, const std::vector<LineShape>& shapes) {
    const std::vector<std::string> all = split_chat_lines(text);
    const bool shaped = shapes.size() == all.size();
    std::vector<std::string> texts;
    std::vector<ShapedLine> lines;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (shaped && !shapes[i].sure) continue;
        ShapedLine line{characters_of(all[i]), shaped ? &shapes[i] : nullptr, 0};
        if (shaped) {
            line.character_width = double(std::max(1, shapes[i].right - shapes[i].left)) /
                                   double(std::max<std::size_t>(1, line.characters.size()));
        }
        texts.push_back(all[i]);
        lines.push_back(std::move(line));
    }
    std::size_t prefixed = 0;
    std::int32_t left = 0, edge = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (has_speaker_prefix(texts[i])) ++prefixed;
        if (!shaped) continue;
        left = i == 0 ? lines[i].shape->left : std::min(left, lines[i].shape->left);
        edge = std::max(edge, lines[i].shape->right);
    }
    const bool prefixes = prefixed > 0 && prefixed * 3 >= lines.size();
    const bool fixed_width = shaped && monospaced(lines);

    std::vector<std::string> messages;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ShapedLine& line = lines[i];
        bool continues = false;
        bool cut_word = false;
        if (i > 0) {
            const ShapedLine& before = lines[i - 1];
            bool reached_edge = false;
            bool indented = false;
            if (shaped) {
                const double width = std::max(line.character_width, before.character_width);
                indented = line.shape->left - left >= std::max(3.0, 0.6 * width);
                // The line's first word, after a space, would have gone past the edge.
                reached_edge = before.shape->right + width * double(1 + first_word_length(line.characters)) >
                               double(edge) + width / 2;
                cut_word = fixed_width && !indented && before.shape->right + width / 2 >= double(edge) &&
                           is_alphabetic(before.characters.back()) && is_alphabetic(line.characters.front());
            }
            if (prefixes) {
                continues = !has_speaker_prefix(texts[i]) && (!shaped || reached_edge || indented);
            } else {
                continues = shaped && (reached_edge || indented) && !ends_sentence(texts[i - 1]) &&
                            !is_uppercase(line.characters.front());
            }
        }
        if (continues && !messages.empty()) {
            messages.back() += (cut_word ? "" : " ") + texts[i];
        } else {
            messages.push_back(texts[i]);
        }
    }
    return messages;
}

std::vector<std::string> split_chat_lines(std::string_view text) {
    std::vector<std::string> lines;
    for (const std::string_view line : non_blank_lines(text)) lines.emplace_back(line);
    return lines;
}

bool same_chat_line(std::string_view a, std::string_view b) { return likeness(a, b) > 0; }

std::vector<std::string> new_chat_lines(const std::vector<std::string>& previous,
                                        const std::vector<std::string>& current) {
    const std::size_t rows = previous.size();
    const std::size_t columns = current.size();
    // paired[i][j]: the best alignment of previous[i..] with current[j..]: lines paired in order,
    // each pair weighed by how alike its two readings are.
    std::vector<std::size_t> alike(rows * columns);
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < columns; ++j) alike[i * columns + j] = likeness(previous[i], current[j]);
    }
    const auto weight = [&](std::size_t i, std::size_t j) { return alike[i * columns + j]; };
    std::vector<std::size_t> paired((rows + 1) * (columns + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return paired[i * (columns + 1) + j]; };
    for (std::size_t i = rows; i-- > 0;) {
        for (std::size_t j = columns; j-- > 0;) {
            at(i, j) = std::max(at(i + 1, j), at(i, j + 1));
            if (weight(i, j) > 0) at(i, j) = std::max(at(i, j), at(i + 1, j + 1) + weight(i, j));
        }
    }
    if (at(0, 0) == 0) return current;

    // Walk the alignment from the top, preferring to pair a line of `current` with the latest
    // line of `previous` that still keeps the best alignment: a chat only moves up.
    std::vector<std::string> fresh;
    std::size_t i = 0;
    std::size_t j = 0;
    bool paired_before = false;
    std::size_t skipped_previous = 0;
    std::vector<std::size_t> skipped_current;
    const auto close_gap = [&] {
        // In a gap between two paired lines (or below the last), `current`'s extra lines are new.
        if (paired_before && skipped_current.size() > skipped_previous) {
            const std::size_t extra = skipped_current.size() - skipped_previous;
            for (std::size_t k = skipped_current.size() - extra; k < skipped_current.size(); ++k) {
                fresh.push_back(current[skipped_current[k]]);
            }
        }
        skipped_previous = 0;
        skipped_current.clear();
    };
    while (i < rows && j < columns) {
        if (weight(i, j) > 0 && at(i, j) == at(i + 1, j + 1) + weight(i, j) && at(i + 1, j) != at(i, j)) {
            close_gap();
            paired_before = true;
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++skipped_previous;
            ++i;
        } else {
            skipped_current.push_back(j);
            ++j;
        }
    }
    skipped_previous += rows - i;
    for (; j < columns; ++j) skipped_current.push_back(j);
    close_gap();
    return fresh;
}

}  // namespace glimtra
