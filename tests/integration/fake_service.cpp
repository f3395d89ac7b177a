/*
 * Runs an HTTPS server on a loopback port inside the calling process and makes the certificates it
 * needs by running openssl through the shell. Each GET passes through State::serve, which records
 * the target, asks the current handler for a Reply and turns that into the response, late or
 * streamed if the Reply says so. Requests run on the server's own threads, so the handler, the
 * recorded targets and the stop flag share one mutex. Certificates must exist before a Service is
 * built, and its destructor ends waiting replies before it joins the thread.
 */
#include "integration/fake_service.hpp"

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace glimtra::fake {
namespace {

// Single quotes keep spaces and shell characters in the path literal; the path itself must hold no
// single quote.
std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Output is appended to the log, so the exception text also holds what earlier commands wrote
// there.
void run_openssl(const std::string& arguments, const std::filesystem::path& log) {
    const std::string command = std::string(GLIMTRA_OPENSSL_COMMAND) + " " + arguments + " >>" + quoted(log) + " 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        throw std::runtime_error("openssl failed: " + command + "\n" + text.str());
    }
}

}  // namespace

Certificates make_certificates(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    Certificates made{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
    // All three files must be present: a new CA would not match a server certificate signed by an
    // old one, so a partial set is made afresh.
    if (std::filesystem::exists(made.ca_file) && std::filesystem::exists(made.cert_file) &&
        std::filesystem::exists(made.key_file)) {
        return made;
    }
    const auto log = dir / "openssl.log";
    const auto ca_key = dir / "ca.key";
    const auto request = dir / "server.csr";
    const auto extensions = dir / "server.ext";
    // The temporary stream closes at the end of this statement, so the extensions are on disk
    // before openssl reads them.
    std::ofstream(extensions) << "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=critical,CA:FALSE\n"
                                 "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n";
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    run_openssl("req -x509 " + ec + "-keyout " + quoted(ca_key) + " -out " + quoted(made.ca_file) +
                    " -days 2 -subj '/CN=Glimtra throw-away test CA'"
                    " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign",
                log);
    run_openssl("req " + ec + "-keyout " + quoted(made.key_file) + " -out " + quoted(request) + " -subj /CN=127.0.0.1",
                log);
    run_openssl("x509 -req -in " + quoted(request) + " -CA " + quoted(made.ca_file) + " -CAkey " + quoted(ca_key) +
                    " -CAcreateserial -days 2 -extfile " + quoted(extensions) + " -out " + quoted(made.cert_file),
                log);
    return made;
}

// With langpair "en|tr" and q "hello" the translated text is "[en|tr] hello"; dump() escapes
// quotes and line breaks in q.
Reply echo(const Request& request) {
    const nlohmann::json reply = {
        {"responseStatus", 200},
        {"responseDetails", ""},
        {"quotaFinished", false},
        {"responseData", {{"translatedText", "[" + request.langpair + "] " + request.q}}},
    };
    Reply out;
    out.body = reply.dump();
    return out;
}

struct Service::State {
    httplib::SSLServer server;
    std::thread thread;
    int port = 0;

    // Guards stopping, handler and received.
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    Handler handler;
    std::vector<std::string> received;

    State(const Certificates& certificates, Handler first)
        : server(certificates.cert_file.c_str(), certificates.key_file.c_str()), handler(std::move(first)) {}

    void serve(const httplib::Request& in, httplib::Response& out) {
        Request request;
        request.target = in.target;
        if (const auto mark = in.target.find('?'); mark != std::string::npos) request.query = in.target.substr(mark + 1);
        request.q = in.get_param_value("q");
        request.langpair = in.get_param_value("langpair");
        Handler current;
        {
            // The handler is copied and then called without the lock, so a slow one blocks neither
            // other requests nor set_handler(). The target is recorded first, so received() shows
            // a request whose reply is still pending.
            std::lock_guard lock(mutex);
            received.push_back(in.target);
            current = handler;
        }
        const Reply reply = current(request);
        if (reply.delay.count() > 0) {
            std::unique_lock lock(mutex);
            // True means the service is stopping, so the rest of the delay and the reply are
            // dropped.
            if (wake.wait_for(lock, reply.delay, [this] { return stopping; })) return;
        }
        out.status = reply.status;
        if (!reply.location.empty()) out.set_header("Location", reply.location);
        if (reply.filler_bytes == 0) {
            out.set_content(reply.body, reply.content_type.c_str());
            return;
        }
        // Called repeatedly until filler_bytes are sent, at most 64 KiB a time: 150000 bytes go
        // out as 65536, 65536 and 18928. Returning false breaks off the transfer.
        out.set_content_provider(
            reply.filler_bytes, reply.content_type.c_str(), [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                static const std::string filler(64 * 1024, ' ');
                (void)offset;
                {
                    std::lock_guard lock(mutex);
                    if (stopping) return false;
                }
                return sink.write(filler.data(), std::min(length, filler.size()));
            });
    }
};

Service::Service(const Certificates& certificates, Handler handler)
    : state_(std::make_unique<State>(certificates, std::move(handler))) {
    if (!state_->server.is_valid()) throw std::runtime_error("the fake service cannot use its certificate");
    state_->server.Get(".*", [this](const httplib::Request& in, httplib::Response& out) { state_->serve(in, out); });
    // Binding before the thread starts makes the port known to the constructor, and both failures
    // throw while there is no thread to join.
    state_->port = state_->server.bind_to_any_port("127.0.0.1");
    if (state_->port <= 0) throw std::runtime_error("the fake service cannot listen on 127.0.0.1");
    state_->thread = std::thread([this] { state_->server.listen_after_bind(); });
    // stop() does nothing until the accept loop runs.
    while (!state_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The flag is set under the mutex so that no delayed reply can miss it between its check and its
// wait. Without the wake-up, join() would last as long as the longest delay.
Service::~Service() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    state_->server.stop();
    state_->thread.join();
}

int Service::port() const { return state_->port; }

std::string Service::endpoint() const { return "https://127.0.0.1:" + std::to_string(state_->port) + "/get"; }

// Requests already being answered keep the handler they copied.
void Service::set_handler(Handler handler) {
    std::lock_guard lock(state_->mutex);
    state_->handler = std::move(handler);
}

std::vector<std::string> Service::received() const {
    std::lock_guard lock(state_->mutex);
    return state_->received;
}

}  // namespace glimtra::fake
