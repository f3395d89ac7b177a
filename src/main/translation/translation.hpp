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

// Cuts a text at white space into chunks of at most MAX_CHUNK_BYTES; "LongWord" for a longer word.
Result<std::vector<std::string>> split_into_chunks(std::string_view text);

// The translated text, or a "LongWord", "ServiceError" or "EmptyResponse" failure. Equal codes
// return the text unchanged without a request.
Result<std::string> translate(std::string_view text, std::string_view source, std::string_view target,
                              const TranslationService& service);

}  // namespace glimtra
