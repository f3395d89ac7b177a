#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "integration/fake_service.hpp"
#include "main/translation/translation.hpp"
#include "platform/curl_http.hpp"

namespace glimtra {
namespace {

using namespace std::chrono_literals;

Failure service_error(std::string text) { return Failure{"ServiceError", {std::move(text)}}; }

fake::Reply reply(int status, std::string body, std::string content_type = "application/json") {
    fake::Reply made;
    made.status = status;
    made.body = std::move(body);
    made.content_type = std::move(content_type);
    return made;
}

long max_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class ServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = std::filesystem::temp_directory_path() / ("glimtra-service-test-" + std::to_string(getpid()));
        trusted_ = fake::make_certificates(root_ / "trusted");
        untrusted_ = fake::make_certificates(root_ / "untrusted");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(root_); }

    CurlOptions options(std::chrono::milliseconds timeout = 25s) const {
        return CurlOptions{trusted_.ca_file.string(), timeout};
    }

    Result<std::string> run(std::string_view text, const std::string& endpoint, CurlOptions curl) {
        return translate(text, "en", "tr", TranslationService{endpoint, make_curl_client_factory(std::move(curl))});
    }
    Result<std::string> run(std::string_view text) { return run(text, service_.endpoint(), options()); }

    std::string url_for(std::string_view encoded_q) const {
        return service_.endpoint() + "?q=" + std::string(encoded_q) + "&langpair=en%7Ctr";
    }

    static inline std::filesystem::path root_;
    static inline fake::Certificates trusted_;
    static inline fake::Certificates untrusted_;
    fake::Service service_{trusted_};
};

TEST_F(ServiceTest, SendsTheChunksInOrderAndJoinsTheTranslations) {
    EXPECT_EQ(run("Hello wörld &"), Result<std::string>("[en|tr] Hello wörld &"));
    EXPECT_EQ(service_.received(), std::vector<std::string>{"/get?q=Hello+w%C3%B6rld+%26&langpair=en%7Ctr"});

    const std::string first(300, 'a');
    const std::string second(300, 'b');
    EXPECT_EQ(run(first + "\n" + second), Result<std::string>("[en|tr] " + first + "\n[en|tr] " + second));
    const auto received = service_.received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1], "/get?q=" + first + "&langpair=en%7Ctr");
    EXPECT_EQ(received[2], "/get?q=" + second + "&langpair=en%7Ctr");
}

TEST_F(ServiceTest, TurnsEachKindOfReplyIntoItsOutcome) {
    const std::string url = url_for("hi");
    const Failure undecodable = service_error("error decoding response body for url (" + url + ")");
    const std::string html_page = "<!DOCTYPE html><html><body>Welcome</body></html>";
    std::string deep(200000, '[');

    fake::Reply redirect = reply(302, "<html>Moved</html>", "text/html");
    redirect.location = "/elsewhere?q=hi";
    fake::Reply huge_failure = reply(503, "");
    huge_failure.filler_bytes = 50u << 20;

    struct Case {
        fake::Reply served;
        Result<std::string> expected;
    };
    const Case cases[] = {
        {reply(200, R"({"responseStatus":"200","responseData":{"translatedText":"Merhaba"}})"), "Merhaba"},
        {reply(200, R"({"responseStatus":200,"responseData":{"translatedText":"Tom &amp; Jerry &#x110000; &copy"}})"),
         "Tom & Jerry \ufffd \u00a9"},
        {reply(200, R"({"responseStatus":200,"quotaFinished":true,"responseDetails":"QUOTA","responseData":null})"),
         service_error("QUOTA")},
        {reply(200, R"({"responseStatus":200,"responseData":{"translatedText":"   "}})"), Failure{"EmptyResponse", {}}},
        {reply(200, html_page, "text/html"), undecodable},
        {reply(200, "{\"responseStatus\":200,\"responseData\":{\"translatedText\":\"\xc3\x28\"}}"), undecodable},
        {reply(200, deep), undecodable},
        {redirect, undecodable},
        {reply(403, ""), service_error("HTTP status client error (403 Forbidden) for url (" + url + ")")},
        {reply(429, R"({"responseStatus":429,"responseDetails":"slow down"})"),
         service_error("HTTP status client error (429 Too Many Requests) for url (" + url + ")")},
        {reply(503, html_page, "text/html"),
         service_error("HTTP status server error (503 Service Unavailable) for url (" + url + ")")},
        {huge_failure, service_error("HTTP status server error (503 Service Unavailable) for url (" + url + ")")},
    };
    for (const auto& c : cases) {
        service_.set_handler([served = c.served](const fake::Request&) { return served; });
        const auto before = service_.received().size();
        EXPECT_EQ(run("hi"), c.expected) << c.served.status << " " << c.served.body.substr(0, 80);
        EXPECT_EQ(service_.received().size(), before + 1) << "exactly one request, redirects not followed";
    }
}

TEST_F(ServiceTest, RefusesAnOversizedBodyWithoutHoldingIt) {
    fake::Reply huge = reply(200, "");
    huge.filler_bytes = 50u << 20;
    service_.set_handler([huge](const fake::Request&) { return huge; });
    const long rss_before = max_rss_kib();
    EXPECT_EQ(run("hi"), Result<std::string>(service_error("request or response body error for url (" + url_for("hi") + ")")));
    EXPECT_LT(max_rss_kib() - rss_before, 30 * 1024);
}

TEST_F(ServiceTest, TransportFailuresAreSendErrors) {
    // No reply within the time-out.
    fake::Reply late = reply(200, R"({"responseStatus":200,"responseData":{"translatedText":"late"}})");
    late.delay = 3s;
    // Handlers hold their replies by value: the server's threads may still run one after the
    // client gave up, when this test's locals are gone.
    service_.set_handler([late](const fake::Request&) { return late; });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run("hi", service_.endpoint(), options(1s)),
              Result<std::string>(service_error("error sending request for url (" + url_for("hi") + ")")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);

    // A server whose certificate the given CA did not sign.
    {
        fake::Service impostor(untrusted_);
        const std::string url = impostor.endpoint() + "?q=hi&langpair=en%7Ctr";
        EXPECT_EQ(run("hi", impostor.endpoint(), options()),
                  Result<std::string>(service_error("error sending request for url (" + url + ")")));
        EXPECT_TRUE(impostor.received().empty());
    }

    // Nothing listening any more.
    std::string closed_endpoint;
    {
        fake::Service gone(trusted_);
        closed_endpoint = gone.endpoint();
    }
    EXPECT_EQ(run("hi", closed_endpoint, options()),
              Result<std::string>(service_error("error sending request for url (" + closed_endpoint +
                                                "?q=hi&langpair=en%7Ctr)")));

    // Plain HTTP is refused without a connection.
    const std::string plain = "http://127.0.0.1:" + std::to_string(service_.port()) + "/get";
    EXPECT_EQ(run("hi", plain, options()),
              Result<std::string>(service_error("error sending request for url (" + plain + "?q=hi&langpair=en%7Ctr)")));
}

TEST_F(ServiceTest, UnreadableTrustStoreIsABuilderError) {
    EXPECT_EQ(run("hi", service_.endpoint(), CurlOptions{(root_ / "missing.pem").string(), 25s}),
              Result<std::string>(service_error("builder error")));
    EXPECT_TRUE(service_.received().empty());
}

}  // namespace
}  // namespace glimtra
