// The UTF-8 helpers: every character the decoder accepts is the one well-formed encoding of a
// Unicode scalar value (the encoder writes back the same bytes); every other byte stands alone;
// blank means white space only; grapheme clusters and word pieces cover the text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "main/text/unicode_text.hpp"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool blank = true;
    std::string encoded;
    for (std::size_t pos = 0; pos < text.size();) {
        const glimtra::Utf8Char c = glimtra::decode_utf8_at(text, pos);
        require(c.length >= 1 && c.length <= 4 && pos + c.length <= text.size());
        if (c.value) {
            const char32_t v = *c.value;
            require(v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF));
            encoded.clear();
            glimtra::append_utf8(encoded, v);
            require(text.substr(pos, c.length) == encoded);
        } else {
            require(c.length == 1);
        }
        blank = blank && glimtra::is_white_space(c);
        pos += c.length;
    }
    require(glimtra::is_blank(text) == blank);

    // Every scalar value read from the input encodes to bytes that decode back to it.
    if (size >= 3) {
        const char32_t v = (char32_t{data[0]} << 16 | char32_t{data[1]} << 8 | data[2]) % 0x110000;
        if (v < 0xD800 || v > 0xDFFF) {
            encoded.clear();
            glimtra::append_utf8(encoded, v);
            const glimtra::Utf8Char back = glimtra::decode_utf8_at(encoded, 0);
            require(back.value == v && back.length == encoded.size());
        }
    }

    // Grapheme clusters: stepping forward always moves, and stepping back from each boundary
    // finds the one before it; the word around any offset holds it.
    std::vector<std::size_t> boundaries{0};
    while (boundaries.back() < text.size()) {
        const std::size_t next = glimtra::next_grapheme(text, boundaries.back());
        require(next > boundaries.back() && next <= text.size());
        boundaries.push_back(next);
    }
    for (std::size_t i = 1; i < boundaries.size(); i += 1 + i / 16) {
        require(glimtra::previous_grapheme(text, boundaries[i]) == boundaries[i - 1]);
    }
    for (std::size_t offset = 0; offset < text.size(); offset += 1 + offset / 8) {
        const auto [first, second] = glimtra::word_segment(text, offset);
        require(first < second && second <= text.size());
        require((first <= offset && offset < second) || text[offset] == '\n' || text[offset] == '\r');
    }
    return 0;
}
