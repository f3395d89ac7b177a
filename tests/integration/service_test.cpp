/*
 * Sends translate() through the curl client to a fake HTTPS service inside the test process, and
 * checks the requests that arrive and the outcome the caller gets. Two sets of certificates are
 * made once for the suite: the client trusts the CA of one, and a server using the other must be
 * turned away. Each test gets a fresh service, sets a handler where the default answer will not
 * do, and calls run(). The result holds either the translation or a Message with a key and
 * arguments, and one test also formats such messages with the embedded locale table.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "integration/fake_service.hpp"
#include "main/text/locale.hpp"
#include "main/translation/translation.hpp"
#include "platform/http/curl_http.hpp"

namespace glimtra {
namespace {

using namespace std::chrono_literals;

// With no arguments given, the comparison also demands that the failure carries none.
Message failure(TextKey key, std::vector<std::string> args = {}) { return Message{key, std::move(args)}; }

// Fields not set here, such as location, delay and filler_bytes, keep their defaults; a test that
// needs them sets them on the returned value.
fake::Reply reply(int status, std::string body, std::string content_type = "application/json") {
    fake::Reply made;
    made.status = status;
    made.body = std::move(body);
    made.content_type = std::move(content_type);
    return made;
}

// On Linux ru_maxrss is the peak so far in KiB and never falls, so the difference of two calls
// shows how far the peak rose in between.
long max_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class ServiceTest : public ::testing::Test {
protected:
    // Must run before any fixture object exists, because service_ is constructed from trusted_.
    // The process id in the folder name keeps test processes running at the same time apart.
    static void SetUpTestSuite() {
        root_ = std::filesystem::temp_directory_path() / ("glimtra-service-test-" + std::to_string(getpid()));
        trusted_ = fake::make_certificates(root_ / "trusted");
        untrusted_ = fake::make_certificates(root_ / "untrusted");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(root_); }

    // Names the trusted set's CA file, so a server that presents the untrusted set fails
    // verification.
    CurlOptions options(std::chrono::milliseconds timeout = 25s) const {
        return CurlOptions{trusted_.ca_file.string(), timeout};
    }

    // The fixed pair "en" and "tr" is why the expected requests end in langpair=en%7Ctr, %7C being
    // the encoded bar.
    Result<std::string> run(std::string_view text, const std::string& endpoint, CurlOptions curl) {
        return translate(text, "en", "tr", TranslationService{endpoint, make_curl_client_factory(std::move(curl))});
    }
    Result<std::string> run(std::string_view text) { return run(text, service_.endpoint(), options()); }

    std::string url_for(std::string_view encoded_q) const {
        return service_.endpoint() + "?q=" + std::string(encoded_q) + "&langpair=en%7Ctr";
    }

    // Static because the certificates are shared by the suite, while service_ below is built anew
    // for each test and so starts with an empty list of received requests.
    static inline std::filesystem::path root_;
    static inline fake::Certificates trusted_;
    static inline fake::Certificates untrusted_;
    fake::Service service_{trusted_};
};

TEST_F(ServiceTest, SendsTheChunksInOrderAndJoinsTheTranslations) {
    EXPECT_EQ(run("Hello wörld &"), Result<std::string>("[en|tr] Hello wörld &"));
    // The space becomes +, ö its two UTF-8 bytes C3 B6, and & becomes %26, since a bare & would
    // end the q parameter early.
    EXPECT_EQ(service_.received(), std::vector<std::string>{"/get?q=Hello+w%C3%B6rld+%26&langpair=en%7Ctr"});

    // The two lines make 601 characters with the newline and are expected as two requests, cut at
    // the newline, which is put back between the translations.
    const std::string first(300, 'a');
    const std::string second(300, 'b');
    EXPECT_EQ(run(first + "\n" + second), Result<std::string>("[en|tr] " + first + "\n[en|tr] " + second));
    const auto received = service_.received();
    // The list still holds the request from the first run at index 0, so the two chunks are at 1
    // and 2.
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1], "/get?q=" + first + "&langpair=en%7Ctr");
    EXPECT_EQ(received[2], "/get?q=" + second + "&langpair=en%7Ctr");
}

TEST_F(ServiceTest, TurnsEachKindOfReplyIntoItsOutcome) {
    const std::string html_page = "<!DOCTYPE html><html><body>Welcome</body></html>";
    // 200000 brackets that are never closed: a parser that recursed once for each could exhaust
    // the stack, but the reply must simply count as unreadable.
    std::string deep(200000, '[');

    fake::Reply redirect = reply(302, "<html>Moved</html>", "text/html");
    redirect.location = "/elsewhere?q=hi";
    // The filler is 50 MiB (50 << 20 bytes). With status 503 the outcome must still name the HTTP
    // status and not the size of the body.
    fake::Reply huge_failure = reply(503, "");
    huge_failure.filler_bytes = 50u << 20;

    struct Case {
        fake::Reply served;
        Result<std::string> expected;
    };
    // The inner responseStatus may be a string or a number. &#x110000; lies one past the last code
    // point, 10FFFF, and becomes U+FFFD, while &copy is decoded without its semicolon. The bytes
    // C3 28 are invalid UTF-8, because 28 cannot continue a sequence.
    const Case cases[] = {
        {reply(200, R"({"responseStatus":"200","responseData":{"translatedText":"Merhaba"}})"), "Merhaba"},
        {reply(200, R"({"responseStatus":200,"responseData":{"translatedText":"Tom &amp; Jerry &#x110000; &copy"}})"),
         "Tom & Jerry \ufffd \u00a9"},
        {reply(200, R"({"responseStatus":200,"quotaFinished":true,"responseDetails":"QUOTA","responseData":null})"),
         failure("DailyLimit")},
        {reply(200, R"({"responseStatus":200,"responseData":{"translatedText":"   "}})"), Message{"EmptyResponse", {}}},
        {reply(200, html_page, "text/html"), failure("UnreadableReply")},
        {reply(200, "{\"responseStatus\":200,\"responseData\":{\"translatedText\":\"\xc3\x28\"}}"),
         failure("UnreadableReply")},
        {reply(200, deep), failure("UnreadableReply")},
        {redirect, failure("UnreadableReply")},
        {reply(403, ""), failure("ServiceError", {"HTTP 403"})},
        {reply(429, R"({"responseStatus":429,"responseDetails":"slow down"})"), failure("TooManyRequests")},
        {reply(429, "Too Many Requests", "text/plain"), failure("TooManyRequests")},
        {reply(503, html_page, "text/html"), failure("ServiceError", {"HTTP 503"})},
        {huge_failure, failure("ServiceError", {"HTTP 503"})},
    };
    for (const auto& c : cases) {
        service_.set_handler([served = c.served](const fake::Request&) { return served; });
        // Requests pile up in the one service over the loop, so each case is measured against the
        // count just before it.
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
    EXPECT_EQ(run("hi"), Result<std::string>(failure("UnreadableReply")));
    // The limit of 30 MiB lies below the 50 MiB body, so a client that collected the whole body
    // before refusing it would push the peak past it.
    EXPECT_LT(max_rss_kib() - rss_before, 30 * 1024);
}

// Every failure a user can meet, as the status line words it: what happened and what to do, in
// the interface language, never the request's address or the typed text.
TEST_F(ServiceTest, EachFailureIsOnePlainSentence) {
    const std::string typed = "Gizli mesaj 42";
    std::string closed_endpoint;
    {
        // The service gets a port and is destroyed at the end of the block, which leaves an
        // address where nothing listens any more.
        fake::Service gone(trusted_);
        closed_endpoint = gone.endpoint();
    }
    fake::Service impostor(untrusted_);
    // Returns a callable that installs its handler only when the case runs. Installing it while
    // the table is built would leave the last reply in place for all the cases.
    const auto serving = [this, typed](fake::Reply served) {
        return [this, typed, served] {
            // Handlers hold their replies by value: the server's threads may still run one after
            // the client gave up.
            service_.set_handler([served](const fake::Request&) { return served; });
            return run(typed, service_.endpoint(), options(1s));
        };
    };
    fake::Reply late = reply(200, R"({"responseStatus":200,"responseData":{"translatedText":"late"}})");
    // The three times belong together: the client gives up after 1 s, the loop allows 2.5 s, and
    // the reply would come after 3 s. A client that waited for the reply would therefore fail the
    // time check.
    late.delay = 3s;
    const std::string quota_words =
        "MYMEMORY WARNING: YOU USED ALL AVAILABLE FREE TRANSLATIONS FOR TODAY. NEXT AVAILABLE IN 10 HOURS";

    struct Case {
        const char* situation;
        std::function<Result<std::string>()> translate;
        std::string english;
        std::string german;
    };
    // Several refusals arrive with HTTP status 200 and show only in the JSON. In the first quota
    // case quotaFinished outranks the inner status 429, and "10 HOURS" turns into "10 h 0 min".
    // The HTML page repeats the typed text, so a message that quoted the reply would be caught
    // below.
    const Case cases[] = {
        {"nothing listens", [&] { return run(typed, closed_endpoint, options()); },
         "Cannot reach the translation service. Check your internet connection and try again.",
         "Der Übersetzungsdienst ist nicht erreichbar. Die Internetverbindung prüfen und erneut versuchen."},
        {"no answer in time", serving(late),
         "The translation service did not answer in time. Try again in a moment.",
         "Der Übersetzungsdienst hat nicht rechtzeitig geantwortet. Gleich noch einmal versuchen."},
        {"HTTP 429", serving(reply(429, "")),
         "Too many requests to the translation service. Wait a minute and try again.",
         "Zu viele Anfragen an den Übersetzungsdienst. Eine Minute warten und erneut versuchen."},
        {"daily quota with the time it comes back",
         serving(reply(200, R"({"responseStatus":429,"quotaFinished":true,"responseDetails":")" + quota_words + R"("})")),
         "The daily translation limit is used up. It is available again in 10 h 0 min.",
         "Das tägliche Übersetzungskontingent ist aufgebraucht. Wieder verfügbar in 10 Std. 0 Min."},
        {"daily quota without words", serving(reply(200, R"({"responseStatus":200,"quotaFinished":true})")),
         "The daily translation limit is used up. Try again tomorrow.",
         "Das tägliche Übersetzungskontingent ist aufgebraucht. Morgen erneut versuchen."},
        {"refused with the service's words",
         serving(reply(200, R"({"responseStatus":403,"responseDetails":"'XX' IS AN INVALID TARGET LANGUAGE"})")),
         "The translation service refused the request. It says: 'XX' IS AN INVALID TARGET LANGUAGE",
         "Der Übersetzungsdienst hat die Anfrage abgelehnt. Der Dienst meldet: 'XX' IS AN INVALID TARGET LANGUAGE"},
        {"HTTP 503", serving(reply(503, "<html>down</html>", "text/html")),
         "The translation service reported an error (HTTP 503). Try again later.",
         "Der Übersetzungsdienst hat einen Fehler gemeldet (HTTP 503). Später erneut versuchen."},
        {"an HTML page", serving(reply(200, "<html>" + typed + "</html>", "text/html")),
         "The translation service sent a reply that cannot be read. Try again later.",
         "Die Antwort des Übersetzungsdienstes ist nicht lesbar. Später erneut versuchen."},
        {"a certificate no trusted CA signed", [&] { return run(typed, impostor.endpoint(), options()); },
         "The translation service's certificate could not be verified. Check the system's date and time and the "
         "ca-certificates package.",
         "Das Zertifikat des Übersetzungsdienstes konnte nicht geprüft werden. Datum und Uhrzeit des Systems und das "
         "Paket ca-certificates prüfen."},
        {"an unreadable trust store",
         [&] { return run(typed, service_.endpoint(), CurlOptions{(root_ / "missing.pem").string(), 25s}); },
         "The connection to the translation service could not be prepared. Restart the program and try again.",
         "Die Verbindung zum Übersetzungsdienst konnte nicht vorbereitet werden. Das Programm neu starten und erneut "
         "versuchen."},
    };
    const LocaleTable table = LocaleTable::embedded();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        const auto start = std::chrono::steady_clock::now();
        const Result<std::string> result = c.translate();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
        // Stops the test here on a success, since std::get<Message> would throw on a result that
        // holds a translation.
        ASSERT_TRUE(is_failure(result));
        const Message& failed = std::get<Message>(result);
        EXPECT_EQ(table.texts("en").format(failed.key, failed.args), c.english);
        EXPECT_EQ(table.texts("de").format(failed.key, failed.args), c.german);
        // The exact wording is compared for English and German, but each language in the table is
        // searched for the address, the typed text and a brace, which would be a placeholder left
        // unfilled.
        for (const auto& [code, texts] : table.languages()) {
            const std::string shown = texts.format(failed.key, failed.args);
            EXPECT_EQ(shown.find("127.0.0.1"), std::string::npos) << code << ": " << shown;
            EXPECT_EQ(shown.find("Gizli"), std::string::npos) << code << ": " << shown;
            EXPECT_EQ(shown.find('{'), std::string::npos) << code << ": " << shown;
        }
    }
    // The certificate must be rejected before the request is sent, so the impostor never gets to
    // see the typed text.
    EXPECT_TRUE(impostor.received().empty());
}

TEST_F(ServiceTest, PlainHttpIsRefusedWithoutAConnection) {
    // Uses the port of the running service, so the refusal comes from the http scheme and not from
    // a port that nobody serves.
    const std::string plain = "http://127.0.0.1:" + std::to_string(service_.port()) + "/get";
    EXPECT_EQ(run("hi", plain, options()), Result<std::string>(failure("NoConnection")));
    EXPECT_TRUE(service_.received().empty());
}

}  // namespace
}  // namespace glimtra
