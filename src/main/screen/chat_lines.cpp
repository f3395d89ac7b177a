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
    const std::size_t allowed = std::max(left.size(), right.size()) / CHARACTERS_PER_ALLOWED_DIFFERENCE;
    const std::size_t distance = edit_distance(left, right, allowed);
    if (distance > allowed) return 0;
    return EQUAL_WEIGHT / 2 - (EQUAL_WEIGHT / 4) * distance / (allowed + 1);
}

}  // namespace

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
