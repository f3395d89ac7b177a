#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "main/failure.hpp"
#include "main/translation/http_client.hpp"

namespace glimtra {

inline constexpr std::string_view MYMEMORY_ENDPOINT = "https://api.mymemory.translated.net/get";
inline constexpr std::size_t MAX_CHUNK_BYTES = 480;

// Where translations come from: the GET endpoint and a way to build the client that reaches it.
struct TranslationService {
    std::string endpoint;
    HttpClientFactory make_client;
};

// One request's worth of a text, and what joins its translation to the next chunk's: the line
// breaks of the white space cut between them, or one space when it held none.
struct Chunk {
    std::string text;
    std::string joint;  // empty for the last chunk

    friend bool operator==(const Chunk&, const Chunk&) = default;
};

// Cuts a trimmed text into chunks of at most MAX_CHUNK_BYTES that start and end at a word, each
// ending at the last line break in reach, else the last sentence end, else the last white space.
// A text that fits is one chunk, its inner white space kept. "LongWord" for a longer word.
Result<std::vector<Chunk>> split_into_chunks(std::string_view text);

// What the exchanges of a translation showed, besides its outcome.
struct ServiceContact {
    bool asked = false;           // at least one request went out
    bool quota_finished = false;  // a reply said that the day's quota is used up
};

// The translated text, or a "LongWord", "ServiceError" or "EmptyResponse" failure. Equal codes
// return the text unchanged without a request. `contact`, where given, learns what the exchanges
// showed.
Result<std::string> translate(std::string_view text, std::string_view source, std::string_view target,
                              const TranslationService& service, ServiceContact* contact = nullptr);

}  // namespace glimtra
