#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace glimtra {

// A finished HTTP exchange, whatever its status.
struct HttpReply {
    long status = 0;
    std::string body;
};

// A transport failure; `detail` is the client's own words (may be empty).
struct HttpError {
    enum class Kind {
        Builder,  // the client could not be set up
        Send,     // name resolution, connection, TLS, time-out before the reply
        Body,     // the reply's body could not be read
    };
    Kind kind;
    std::string detail;
    long status = 0;  // for Body: the status of the reply whose body failed
};

// One HTTPS client: GET without a body and without redirects followed.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual std::variant<HttpReply, HttpError> get(const std::string& url) = 0;
};

using HttpClientFactory = std::function<std::variant<std::unique_ptr<HttpClient>, HttpError>()>;

}  // namespace glimtra
