// The chunker keeps every word and the white space between the words of a chunk as typed:
// the trimmed text is exactly its chunks joined by the white space runs that were cut, and each
// cut's joint holds that run's line breaks (one space when it has none). A chunk ends at a line
// break whenever one is in reach, a text that fits is one chunk, and only a word longer than the
// limit fails.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "main/text/unicode_text.hpp"
#include "main/translation/translation.hpp"

namespace {

using glimtra::MAX_CHUNK_BYTES;

void require(bool condition) {
    if (!condition) std::abort();
}

struct Span {
    std::size_t start;
    std::size_t end;
};

// Runs of white space and runs of other characters, alternating, as they appear in `text`.
std::vector<Span> words_of(std::string_view text) {
    std::vector<Span> words;
    bool in_word = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const glimtra::Utf8Char c = glimtra::decode_utf8_at(text, pos);
        const bool space = glimtra::is_white_space(c);
        if (!space && !in_word) words.push_back({pos, pos});
        if (!space) words.back().end = pos + c.length;
        in_word = !space;
        pos += c.length;
    }
    return words;
}

// The line-break characters of `white_space`, in order.
std::string line_breaks_of(std::string_view white_space) {
    std::string breaks;
    for (std::size_t pos = 0; pos < white_space.size();) {
        const glimtra::Utf8Char c = glimtra::decode_utf8_at(white_space, pos);
        if (glimtra::is_line_break(*c.value)) breaks += white_space.substr(pos, c.length);
        pos += c.length;
    }
    return breaks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto words = words_of(text);
    std::size_t longest = 0;
    for (const Span& w : words) longest = std::max(longest, w.end - w.start);

    const auto result = glimtra::split_into_chunks(text);
    if (longest > MAX_CHUNK_BYTES) {
        require(glimtra::is_failure(result) && std::get<glimtra::Message>(result).key == "LongWord");
        return 0;
    }
    require(!glimtra::is_failure(result));
    const auto& chunks = std::get<std::vector<glimtra::Chunk>>(result);
    if (!words.empty() && words.back().end - words.front().start <= MAX_CHUNK_BYTES) require(chunks.size() == 1);

    // Walk the words of the text: each chunk must be the text from one word's start to a later
    // word's end, and consecutive chunks must follow each other word by word.
    std::size_t next_word = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const std::string& chunk = chunks[i].text;
        require(!chunk.empty() && chunk.size() <= MAX_CHUNK_BYTES);
        require(next_word < words.size());
        const std::size_t first = next_word;
        const std::size_t start = words[first].start;
        require(text.substr(start, chunk.size()) == chunk);
        std::size_t last = next_word;
        while (last < words.size() && words[last].end < start + chunk.size()) ++last;
        require(last < words.size() && words[last].end == start + chunk.size());
        next_word = last + 1;
        if (next_word == words.size()) {
            require(chunks[i].joint.empty() && i + 1 == chunks.size());
            break;
        }
        // The joint keeps exactly the line breaks of the white space cut.
        const std::string_view cut = text.substr(words[last].end, words[next_word].start - words[last].end);
        const std::string breaks = line_breaks_of(cut);
        require(chunks[i].joint == (breaks.empty() ? " " : breaks));
        // A cut without a line break means no line break was in reach of this chunk.
        if (breaks.empty()) {
            for (std::size_t w = first + 1; w < words.size() && words[w - 1].end - start <= MAX_CHUNK_BYTES; ++w) {
                const std::string_view gap = text.substr(words[w - 1].end, words[w].start - words[w - 1].end);
                require(line_breaks_of(gap).empty());
            }
        }
    }
    require(next_word == words.size());
    return 0;
}
