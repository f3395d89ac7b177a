#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A local HTTPS stand-in of the translation service on 127.0.0.1, with a throw-away CA.
namespace glimtra::fake {

struct Certificates {
    std::filesystem::path ca_file;    // the CA that signed cert_file; give it to the client
    std::filesystem::path cert_file;  // for IP 127.0.0.1
    std::filesystem::path key_file;
};

// Makes (or reuses, when already there) a CA and a server certificate for 127.0.0.1 signed by it
// in `dir`, with the openssl command. Throws std::runtime_error when openssl fails.
Certificates make_certificates(const std::filesystem::path& dir);

struct Request {
    std::string target;    // path and query exactly as received
    std::string query;     // the part after "?", still encoded
    std::string q;         // decoded parameters
    std::string langpair;
};

struct Reply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::chrono::milliseconds delay{0};  // before the reply is sent
    std::string location;                // when set, sent as the Location header
    std::size_t filler_bytes = 0;        // when set, the body is this many filler bytes, streamed
};

using Handler = std::function<Reply(const Request&)>;

// The deterministic translation: "[" + langpair + "] " + q in a well-formed reply.
Reply echo(const Request& request);

class Service {
public:
    explicit Service(const Certificates& certificates, Handler handler = echo);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    int port() const;
    std::string endpoint() const;  // https://127.0.0.1:PORT/get
    void set_handler(Handler handler);
    std::vector<std::string> received() const;  // the target of every request, in order

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace glimtra::fake
