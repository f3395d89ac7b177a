/*
 * Runs translate_cached and translate_lines against an in-memory service, and TranslationCache on
 * its own. Clients made by the service share its list of URLs and its optional set reply, so the
 * length of that list tells how many requests the cache did not save. A ServiceUse passed to
 * several calls adds up, which makes the expected character counts running totals.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/translation/translation_cache.hpp"

namespace glimtra {
namespace {

// A service that answers every request with "<q>" translated as "T(<q>)", or with a set reply.
struct Service {
    std::vector<std::string> urls;
    std::optional<HttpReply> reply;

    TranslationService access() {
        // The lambda keeps the address of this Service and each client a reference to it, so the
        // Service must stay in place and outlive them.
        return {"https://svc.test/get", [this]() -> PlatformResult<std::unique_ptr<HttpClient>> {
                    return std::unique_ptr<HttpClient>(std::make_unique<Client>(*this));
                }};
    }

    class Client final : public HttpClient {
    public:
        explicit Client(Service& service) : service_(service) {}
        PlatformResult<HttpReply> get(const std::string& url) override {
            // Recorded before a reply is chosen, so requests that end in failure count too.
            service_.urls.push_back(url);
            if (service_.reply) return *service_.reply;
            // The text lies between "q=" and "&langpair", which must come in that order. With "q="
            // at 21 and "&langpair" at 28, 28 - 21 - 2 = 5 bytes are taken from 23 on.
            const std::string q = form_decode(url.substr(url.find("q=") + 2, url.find("&langpair") - url.find("q=") - 2));
            const nlohmann::json answer = {{"responseStatus", 200}, {"responseData", {{"translatedText", "T(" + q + ")"}}}};
            return HttpReply{200, answer.dump()};
        }

        static std::string form_decode(std::string_view text) {
            std::string out;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '+') {
                    // An escape needs two more characters after the percent sign; a cut-off one is
                    // copied as it stands. For "%3A" the code appends ':' and skips two, and the
                    // loop's own step passes the third.
                    out += ' ';
                } else if (text[i] == '%' && i + 2 < text.size()) {
                    out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
                    i += 2;
                } else {
                    out += text[i];
                }
            }
            return out;
        }

    private:
        Service& service_;
    };
};

Result<std::string> text(std::string value) { return value; }

TEST(TranslationCache, TheSameTextAndPairIsSentOnce) {
    Service service;
    TranslationCache cache;
    ServiceUse use;
    EXPECT_EQ(translate_cached("hello", "en", "tr", service.access(), cache, &use), text("T(hello)"));
    EXPECT_EQ(translate_cached("hello", "en", "tr", service.access(), cache, &use), text("T(hello)"));
    EXPECT_EQ(service.urls.size(), 1u);
    EXPECT_EQ(use.characters, 5u);
    EXPECT_EQ(cache.hits(), 1u);

    // Another pair, or another text, is another request; equal codes and blank texts are none.
    EXPECT_EQ(translate_cached("hello", "en", "de", service.access(), cache, &use), text("T(hello)"));
    EXPECT_EQ(translate_cached("hello ", "en", "tr", service.access(), cache, &use), text("T(hello)"));
    EXPECT_EQ(translate_cached("hello", "en", "en", service.access(), cache, &use), text("hello"));
    EXPECT_EQ(translate_cached(" \n", "en", "tr", service.access(), cache, &use), text(""));
    // The requests are "hello" to tr, "hello" to de, and "hello " to tr. The last shows that a
    // text differing only in its end space does not find the entry of "hello", although both send
    // the same 5 characters: 3 * 5 = 15.
    EXPECT_EQ(service.urls.size(), 3u);
    EXPECT_EQ(use.characters, 15u);  // the ends' white space is not sent
    EXPECT_FALSE(use.quota_finished);
}

TEST(TranslationCache, FailuresAreNotRememberedAndAFinishedQuotaIsNoted) {
    Service service;
    TranslationCache cache;
    ServiceUse use;
    // The HTTP status is 200 here, so the failure has to be read from the status inside the body.
    service.reply = HttpReply{200, R"({"responseStatus":429,"responseDetails":"USED ALL AVAILABLE FREE TRANSLATIONS",)"
                                   R"("quotaFinished":true,"responseData":null})"};
    EXPECT_EQ(translate_cached("hello", "en", "tr", service.access(), cache, &use),
              (Result<std::string>{Message{"DailyLimit", {}}}));
    EXPECT_TRUE(use.quota_finished);
    EXPECT_EQ(use.characters, 5u);

    // Same cache, working service: a second request goes out only because the failure was not
    // stored.
    service.reply.reset();
    // A fresh record, since the earlier one already has its quota flag set.
    ServiceUse later;
    EXPECT_EQ(translate_cached("hello", "en", "tr", service.access(), cache, &later), text("T(hello)"));
    EXPECT_FALSE(later.quota_finished);
    EXPECT_EQ(service.urls.size(), 2u);

    // A word too long for a request is refused before anything is sent: nothing is counted.
    ServiceUse refused;
    EXPECT_TRUE(is_failure(translate_cached(std::string(600, 'a'), "en", "tr", service.access(), cache, &refused)));
    EXPECT_EQ(refused.characters, 0u);
}

TEST(TranslationCache, StaysWithinItsBoundsDroppingTheLeastRecentlyUsed) {
    TranslationCache cache(3, 1000);
    for (const char* word : {"a", "b", "c"}) cache.store(word, "en", "tr", std::string("T") + word);
    // This lookup changes the order as well as testing for presence: without it "a" would be the
    // oldest and would be dropped in place of "b".
    EXPECT_TRUE(cache.find("a", "en", "tr"));  // "a" is now the most recently used
    cache.store("d", "en", "tr", "Td");
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_FALSE(cache.find("b", "en", "tr"));
    EXPECT_EQ(cache.find("a", "en", "tr"), std::optional<std::string>("Ta"));

    // By bytes: a large translation pushes out older ones; one larger than the bound is not kept.
    cache.store("e", "en", "tr", std::string(990, 'x'));
    // The texts and translations of "e" and one older entry come to 991 + 3 = 994 bytes, under the
    // bound of 1000. That only "e" remains means the bound counts more per entry than these two
    // strings.
    EXPECT_EQ(cache.size(), 1u);
    cache.store("f", "en", "tr", std::string(2000, 'x'));
    EXPECT_FALSE(cache.find("f", "en", "tr"));
    // The oversized "f" is turned away without making room for it first, which would have cost "e"
    // its place.
    EXPECT_TRUE(cache.find("e", "en", "tr"));
    // Storing a known text again replaces it.
    cache.store("e", "en", "tr", "Te");
    EXPECT_EQ(cache.find("e", "en", "tr"), std::optional<std::string>("Te"));
    EXPECT_EQ(cache.size(), 1u);
}

TEST(TranslationCache, ServesSeveralThreads) {
    // The byte bound is far above what these short words need, so the limit of 50 entries is the
    // one that acts.
    TranslationCache cache(50, 1 << 20);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 500; ++i) {
                // 7 and 80 share no factor, so each thread goes through all 80 words, more than
                // the cache holds, and entries are dropped while others are looked up.
                const std::string word = std::to_string((i * 7 + t) % 80);
                // Lookup and store are separate steps: two threads may both miss a word and both
                // store it, which is harmless as the second replaces the first with the same
                // value.
                if (!cache.find(word, "en", "tr")) cache.store(word, "en", "tr", "T" + word);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_LE(cache.size(), 50u);
}

TEST(TranslateLines, NewLinesGoInOneRequestPerBatchAndKnownOnesInNone) {
    Service service;
    TranslationCache cache;
    ServiceUse use;
    // Puts one line in the cache through the single-text call, which shows that both calls share
    // entries. The list of URLs is then cleared so that only the batch is counted.
    translate_cached("b: two", "en", "tr", service.access(), cache);
    service.urls.clear();

    const std::vector<std::string> lines{"a: one", "b: two", "c: three"};
    const TranslatedLines out = translate_lines(lines, "en", "tr", service.access(), cache, &use);
    EXPECT_FALSE(out.failure);
    // A fatal check, because the lines below index into the result.
    ASSERT_EQ(out.lines.size(), 3u);
    // The two unknown lines travel as "a: one\nc: three", and the answer "T(a: one\nc: three)" is
    // split again at the line break. The opening part therefore stays with the first line and the
    // closing bracket with the last.
    EXPECT_EQ(out.lines[0].translation, "T(a: one");  // the stand-in echoes the encoded batch
    EXPECT_EQ(out.lines[1].translation, "T(b: two)");
    EXPECT_EQ(out.lines[2].translation, "c: three)");
    ASSERT_EQ(service.urls.size(), 1u);
    EXPECT_NE(service.urls[0].find("q=a%3A+one%0Ac%3A+three&"), std::string::npos) << service.urls[0];
    // 6 + 1 + 8: the line break between the two lines is counted, the cached line is not.
    EXPECT_EQ(use.characters, 15u);

    // Each line of the batch is remembered on its own.
    EXPECT_EQ(translate_lines({"c: three"}, "en", "tr", service.access(), cache).lines[0].translation, "c: three)");
    EXPECT_EQ(service.urls.size(), 1u);

    // Equal codes: the lines themselves, no request.
    EXPECT_EQ(translate_lines({"x"}, "en", "en", service.access(), cache).lines[0].translation, "x");
    EXPECT_EQ(service.urls.size(), 1u);
}

TEST(TranslateLines, BatchesStayWithinOneRequestAndRepliesWithoutLineBreaksStayWhole) {
    Service service;
    TranslationCache cache;
    // The third line would bring the first batch to 480 + 1 + 10 = 491 bytes, so it needs a
    // request of its own.
    const std::vector<std::string> lines{std::string(300, 'a'), std::string(179, 'b'), std::string(10, 'c')};
    const TranslatedLines out = translate_lines(lines, "en", "tr", service.access(), cache);
    EXPECT_EQ(service.urls.size(), 2u);  // 300 + 1 + 179 = 480 bytes, then the last line alone
    ASSERT_EQ(out.lines.size(), 3u);

    // Two lines go out and one comes back, so translations cannot be paired with lines; the batch
    // becomes a single entry with both originals joined.
    service.reply = HttpReply{200, R"({"responseStatus":200,"responseData":{"translatedText":"one line only"}})"};
    const TranslatedLines merged = translate_lines({"d: four", "e: five"}, "en", "tr", service.access(), cache);
    ASSERT_EQ(merged.lines.size(), 1u);
    EXPECT_EQ(merged.lines[0].original, "d: four\ne: five");
    EXPECT_EQ(merged.lines[0].translation, "one line only");
}

TEST(TranslateLines, AFailedRequestLeavesItsLinesAndTheLaterOnesUntranslated) {
    Service service;
    TranslationCache cache;
    service.reply = HttpReply{503, ""};
    // Together these would take 801 bytes, so they need two batches, and the first one fails.
    const std::vector<std::string> lines{std::string(400, 'a'), std::string(400, 'b')};
    const TranslatedLines out = translate_lines(lines, "en", "tr", service.access(), cache);
    ASSERT_TRUE(out.failure);
    EXPECT_EQ(out.failure->key.name(), "ServiceError");
    EXPECT_EQ(service.urls.size(), 1u);  // nothing more is sent after a failure
    ASSERT_EQ(out.lines.size(), 2u);
    // An empty translation marks a line that was not translated; its original is kept, so the
    // result still has one entry per input line.
    EXPECT_EQ(out.lines[0].translation, "");
    EXPECT_EQ(out.lines[1].original, lines[1]);
}

}  // namespace
}  // namespace glimtra
