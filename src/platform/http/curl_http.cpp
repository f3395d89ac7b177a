/*
 * Carries out HTTPS GET requests with libcurl and sorts each outcome into a reply or a kind of
 * error. The factory function initialises libcurl and returns a callable that checks the CA file,
 * creates a handle and configures a client around it. The client keeps that handle, so a request
 * only sets the URL and the place for the body before it runs. Handle and error buffer are reused
 * without a lock, so one client serves one request at a time.
 */
#include "platform/http/curl_http.hpp"

#include <fstream>
#include <mutex>

#include <curl/curl.h>

namespace glimtra {
namespace {

// A reply body larger than this is refused as unreadable.
constexpr std::size_t MAX_BODY_BYTES = 4 * 1024 * 1024;

// What one request gathers. It lives on the stack of get, which hands libcurl its address before
// each transfer.
struct Transfer {
    std::string body;
    bool too_large = false;
};

// libcurl calls this for each piece of the body as it arrives; returning any count other than the
// one received ends the transfer with a write error.
std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // Subtracting cannot wrap, because the body never grows past the limit. With 4194000 bytes
    // held, a piece of 304 still fits and one of 305 is refused.
    if (bytes > MAX_BODY_BYTES - transfer->body.size()) {
        transfer->too_large = true;
        return 0;  // makes libcurl abort the transfer
    }
    transfer->body.append(data, bytes);
    return bytes;
}

bool is_tls_failure(CURLcode code) {
    switch (code) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_USE_SSL_FAILED: return true;
        default: return false;
    }
}

class CurlClient final : public HttpClient {
public:
    // Takes ownership of the handle. Copying is off because two clients would clean up the same
    // handle.
    CurlClient(CURL* handle, const CurlOptions& options) : handle_(handle), options_(options) {}
    ~CurlClient() override { curl_easy_cleanup(handle_); }
    CurlClient(const CurlClient&) = delete;
    CurlClient& operator=(const CurlClient&) = delete;

    // Sets the options that stay the same for every request of this client.
    bool configure() {
        // The chain stops at the first refused option. Redirects are not followed, so a 3xx answer
        // comes back as an ordinary reply. libcurl keeps the address of the error buffer, so the
        // client must stay where it is in memory.
        bool ok = curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                  curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
                  curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
                  curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout.count())) ==
                      CURLE_OK &&
                  curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
                  curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
                  curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
                  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, collect_body) == CURLE_OK &&
                  curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, error_buffer_) == CURLE_OK;
        if (ok && !options_.ca_file.empty()) {
            // Trust exactly the given authorities, not the system store as well.
            // A TLS backend without CA folders (Windows' Schannel) has no CAPATH to clear.
            const CURLcode no_folder = curl_easy_setopt(handle_, CURLOPT_CAPATH, nullptr);
            ok = curl_easy_setopt(handle_, CURLOPT_CAINFO, options_.ca_file.c_str()) == CURLE_OK &&
                 (no_folder == CURLE_OK || no_folder == CURLE_NOT_BUILT_IN);
        }
        return ok;
    }

    PlatformResult<HttpReply> get(const std::string& url) override {
        Transfer transfer;
        // libcurl does not fill the buffer for every failure, and text from an earlier request
        // would otherwise be reported again.
        error_buffer_[0] = '\0';
        if (curl_easy_setopt(handle_, CURLOPT_URL, url.c_str()) != CURLE_OK ||
            curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &transfer) != CURLE_OK) {
            return PlatformError{PlatformError::Kind::Setup, "could not set the request up"};
        }
        const CURLcode code = curl_easy_perform(handle_);
        // Stays 0 when no response code was received, which the error sorting below relies on.
        long status = 0;
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
        // Any status counts as a reply here, 404 and 500 included; judging it is left to the
        // caller.
        if (code == CURLE_OK) return HttpReply{status, std::move(transfer.body)};

        std::string detail = error_buffer_[0] != '\0' ? error_buffer_ : curl_easy_strerror(code);
        // libcurl knows this case only as a failed write, so its own text would hide the cause.
        if (transfer.too_large) detail = "the reply body is larger than the allowed size";
        // A timeout can strike before or after the status line, so it is sorted out first and
        // carries whatever status there is.
        if (code == CURLE_OPERATION_TIMEDOUT) {
            return PlatformError{PlatformError::Kind::TimedOut, std::move(detail), status};
        }
        if (is_tls_failure(code)) return PlatformError{PlatformError::Kind::Tls, std::move(detail)};
        // Once a status line has arrived, what failed was the reading of the body.
        if (status != 0) return PlatformError{PlatformError::Kind::Body, std::move(detail), status};
        return PlatformError{PlatformError::Kind::Send, std::move(detail)};
    }

private:
    CURL* handle_;
    CurlOptions options_;
    char error_buffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace

HttpClientFactory make_curl_client_factory(CurlOptions options) {
    // Shared by all factories in the process. A failed initialisation is not tried again: each
    // later attempt to make a client reports it.
    static std::once_flag global_init;
    static CURLcode global_init_code = CURLE_OK;
    std::call_once(global_init, [] { global_init_code = curl_global_init(CURL_GLOBAL_DEFAULT); });

    return [options = std::move(options)]() -> PlatformResult<std::unique_ptr<HttpClient>> {
        if (global_init_code != CURLE_OK) return PlatformError{PlatformError::Kind::Setup, "libcurl is not initialised"};
        // Opening the file here gives an error that names it, before any request is made.
        if (!options.ca_file.empty() && !std::ifstream(options.ca_file)) {
            return PlatformError{PlatformError::Kind::Setup, "cannot read the CA file " + options.ca_file};
        }
        CURL* handle = curl_easy_init();
        if (handle == nullptr) return PlatformError{PlatformError::Kind::Setup, "cannot create a libcurl handle"};
        // From here the client owns the handle, so a refused option below also releases it.
        auto client = std::make_unique<CurlClient>(handle, options);
        if (!client->configure()) return PlatformError{PlatformError::Kind::Setup, "libcurl refused an option"};
        return client;
    };
}

}  // namespace glimtra
