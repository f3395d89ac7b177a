#pragma once

#include <chrono>
#include <string>

#include "main/translation/http_client.hpp"

namespace glimtra {

struct CurlOptions {
    std::string ca_file;  // empty: the system's CA store
    std::chrono::milliseconds timeout{25000};  // for a whole exchange, body included
};

// HTTPS-only clients over libcurl and the system's OpenSSL. Make the factory on the main thread
// before any worker starts: it sets libcurl up for the process.
HttpClientFactory make_curl_client_factory(CurlOptions options);

}  // namespace glimtra
