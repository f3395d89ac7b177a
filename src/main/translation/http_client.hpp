#pragma once

#include <functional>
#include <memory>
#include <string>

#include "main/failure.hpp"

namespace glimtra {

// A finished HTTP exchange, whatever its status.
struct HttpReply {
    long status = 0;
    std::string body;
};

// One HTTPS client: GET without a body and without redirects followed. A transport failure is
// TimedOut, Tls, Send, or Body (with the status of the reply whose body failed, also for
// TimedOut); a client that cannot be made is Setup.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual PlatformResult<HttpReply> get(const std::string& url) = 0;
};

using HttpClientFactory = std::function<PlatformResult<std::unique_ptr<HttpClient>>()>;

}  // namespace glimtra
