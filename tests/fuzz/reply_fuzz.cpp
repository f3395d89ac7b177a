// The reply reader and the HTML reference decoder: any reply body gives a translation or a
// failure, never a crash; decoding leaves text without "&" as it is.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "main/text/html_references.hpp"
#include "main/translation/translation.hpp"

namespace {

// Answers every request with the fuzzer's bytes as a 200 reply.
class ReplayClient : public glimtra::HttpClient {
public:
    explicit ReplayClient(std::string body) : body_(std::move(body)) {}
    glimtra::PlatformResult<glimtra::HttpReply> get(const std::string&) override {
        return glimtra::HttpReply{200, body_};
    }

private:
    std::string body_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const glimtra::TranslationService service{
        "https://127.0.0.1/get",
        [&body]() -> glimtra::PlatformResult<std::unique_ptr<glimtra::HttpClient>> {
            return std::make_unique<ReplayClient>(body);
        }};
    const auto result = glimtra::translate("hello", "en", "tr", service);
    // A reply can only give the failures that a reply's content can cause.
    constexpr glimtra::TextKey REPLY_FAILURES[] = {"UnreadableReply", "ServiceRefused", "EmptyResponse", "DailyLimitAgain",
                                                   "DailyLimit",      "TooManyRequests", "ServiceError"};
    if (const auto* failure = std::get_if<glimtra::Message>(&result)) {
        if (std::ranges::find(REPLY_FAILURES, failure->key) == std::end(REPLY_FAILURES)) std::abort();
    }

    const std::string decoded = glimtra::decode_html_references(body);
    if (body.find('&') == std::string::npos && decoded != body) std::abort();
    return 0;
}
