// The chunker keeps every word and the white space between the words of a chunk as typed:
// the trimmed text is exactly its chunks joined by the white space runs that were cut. Each
// chunk is as long as the limit allows, and only a word longer than the limit fails.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto words = words_of(text);
    std::size_t longest = 0;
    for (const Span& w : words) longest = std::max(longest, w.end - w.start);

    const auto result = glimtra::split_into_chunks(text);
    if (longest > MAX_CHUNK_BYTES) {
        require(glimtra::is_failure(result) && std::get<glimtra::Failure>(result).key == "LongWord");
        return 0;
    }
    require(!glimtra::is_failure(result));
    const auto& chunks = std::get<std::vector<std::string>>(result);

    // Walk the words of the text: each chunk must be the text from one word's start to a later
    // word's end, and consecutive chunks must follow each other word by word.
    std::size_t next_word = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const std::string& chunk = chunks[i];
        require(!chunk.empty() && chunk.size() <= MAX_CHUNK_BYTES);
        require(next_word < words.size());
        const std::size_t start = words[next_word].start;
        require(text.substr(start, chunk.size()) == chunk);
        std::size_t last = next_word;
        while (last < words.size() && words[last].end < start + chunk.size()) ++last;
        require(last < words.size() && words[last].end == start + chunk.size());
        next_word = last + 1;
        // Greedy: the next word, with the white space before it, would not have fitted.
        if (next_word < words.size()) {
            require(words[next_word].end - start > MAX_CHUNK_BYTES);
        }
    }
    require(next_word == words.size());
    return 0;
}
