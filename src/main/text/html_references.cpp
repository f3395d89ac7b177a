/*
 * Turns HTML character references into UTF-8 text. The main loop copies everything between
 * ampersands and hands what follows each "&" to the numeric or the named decoder. These append to
 * the same output and return the bytes they used, where 0 means that nothing was appended and the
 * "&" stays. Decoded text is not scanned again, so "&#38;lt;" becomes "&lt;" and no further.
 */
#include "main/text/html_references.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "main/text/unicode_text.hpp"

namespace glimtra {
namespace {

struct NamedReference {
    std::string_view name;
    std::string_view text;
};

// The entries must be sorted by name in byte order, because find_name searches by halving.
constexpr NamedReference NAMED_REFERENCES[] = {
#include "main/text/html_entities.inc"
};

// Computed from the table at compile time, so the scan limit in decode_named follows when entries
// change.
constexpr std::size_t longest_name() {
    std::size_t longest = 0;
    for (const auto& ref : NAMED_REFERENCES) longest = std::max(longest, ref.name.size());
    return longest;
}
constexpr std::size_t MAX_NAME_BYTES = longest_name();

// Code points 0x80..0x9F in a numeric reference mean their windows-1252 characters; 0 keeps the
// code point.
constexpr std::array<char32_t, 32> WINDOWS_1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool is_ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int digit_value(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hex) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `rest` starts just after "&#". Returns the bytes consumed after "&#" (0: not a reference).
std::size_t decode_numeric(std::string_view rest, std::string& out) {
    std::size_t pos = 0;
    bool hex = false;
    if (pos < rest.size() && (rest[pos] == 'x' || rest[pos] == 'X')) {
        hex = true;
        ++pos;
    }
    const std::size_t digits_start = pos;
    std::uint32_t value = 0;
    bool too_large = false;
    for (; pos < rest.size(); ++pos) {
        const int digit = digit_value(rest[pos], hex);
        if (digit < 0) break;
        // Cannot overflow: the value before this step is at most 0x110000, and times 16 plus 15
        // that still fits 32 bits.
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        if (value > 0x10FFFF) {
            too_large = true;
            value = 0x110000;  // stays above the limit however many digits follow
        }
    }
    // "&#;" and "&#x" have no digits and are left as plain text.
    if (pos == digits_start) return 0;
    // The closing ";" is optional, but is consumed when present.
    if (pos < rest.size() && rest[pos] == ';') ++pos;

    char32_t cp = value;
    if (too_large || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        // Zero, surrogates and values above 0x10FFFF are no usable characters and become U+FFFD,
        // the replacement character.
        cp = 0xFFFD;
    } else if (cp >= 0x80 && cp <= 0x9F && WINDOWS_1252[cp - 0x80] != 0) {
        // For example "&#128;" is 0x80, entry 0, and gives U+20AC, the euro sign; "&#129;" meets a
        // 0 and stays U+0081.
        cp = WINDOWS_1252[cp - 0x80];
    }
    append_utf8(out, cp);
    return pos;
}

const NamedReference* find_name(std::string_view candidate) {
    const auto* first = std::begin(NAMED_REFERENCES);
    const auto* last = std::end(NAMED_REFERENCES);
    // Finds the first name not below the candidate, which may be a different one, hence the
    // equality test after it.
    const auto* it = std::lower_bound(first, last, candidate,
                                      [](const NamedReference& ref, std::string_view key) { return ref.name < key; });
    return (it != last && it->name == candidate) ? it : nullptr;
}

// `rest` starts just after "&". Returns the bytes consumed after "&" (0: not a reference).
std::size_t decode_named(std::string_view rest, std::string& out) {
    // Names are ASCII letters and digits, optionally closed by ";".
    std::size_t span = 0;
    while (span < rest.size() && span < MAX_NAME_BYTES && is_ascii_alnum(rest[span])) ++span;
    if (span < rest.size() && span < MAX_NAME_BYTES && rest[span] == ';') ++span;
    // Tries the longest candidate first, so a short name cannot win over a longer one that begins
    // with it. If "notit;" is no name but "not" is, 3 is returned and "it;" stays as text.
    for (std::size_t length = span; length > 0; --length) {
        if (const NamedReference* ref = find_name(rest.substr(0, length))) {
            out += ref->text;
            return length;
        }
    }
    return 0;
}

}  // namespace

std::string decode_html_references(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) {
            out += text.substr(pos);
            break;
        }
        out += text.substr(pos, amp - pos);
        const std::string_view rest = text.substr(amp + 1);
        std::size_t consumed = 0;
        if (!rest.empty() && rest[0] == '#') {
            consumed = decode_numeric(rest.substr(1), out);
            // Adds the "#", which decode_numeric does not count: for "&#65;x" it returns 3, this
            // makes 4, and scanning resumes at "x".
            if (consumed != 0) ++consumed;
        } else {
            consumed = decode_named(rest, out);
        }
        if (consumed == 0) {
            out += '&';
            // Moves past the "&" only, so a reference right behind it is still found: "&&#65;"
            // gives "&A".
            pos = amp + 1;
        } else {
            pos = amp + 1 + consumed;
        }
    }
    return out;
}

}  // namespace glimtra
