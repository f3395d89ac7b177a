#pragma once

// How far a reading is from the text a picture holds, counted in code points: for the reading
// accuracy test and the reading benchmarks. Their pictures are named LANG-STYLE-NAME, with the
// true text in a .txt beside each.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "main/text/unicode_text.hpp"

namespace glimtra::character_errors {

// Code points, with runs of line breaks taken as one and outer line breaks and spaces trimmed.
inline std::u32string normalised(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        i += c.length;
        const char32_t v = c.value.value_or(U'\uFFFD');
        if (v == U'\r' || v == U'\f' || (v == U'\n' && (out.empty() || out.back() == U'\n'))) continue;
        out.push_back(v);
    }
    while (!out.empty() && (out.back() == U'\n' || out.back() == U' ')) out.pop_back();
    return out;
}

// The true text of a picture, from the .txt beside it, normalised.
inline std::u32string true_text(const std::filesystem::path& picture) {
    std::ifstream in(std::filesystem::path(picture).replace_extension(".txt"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return normalised(text.str());
}

// Tesseract's names of the languages the pictures are in, by the LANG of their names.
inline const std::map<std::string, std::string> TESSERACT_NAMES{
    {"tr", "tur"}, {"en", "eng"}, {"de", "deu"}, {"es", "spa"}, {"it", "ita"}, {"pt", "por"}};

// The fewest code points to insert, delete or replace to turn `a` into `b`.
inline std::size_t edit_distance(const std::u32string& a, const std::u32string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace glimtra::character_errors
