/*
 * Drives the splitting of text into byte-limited chunks, the translate call built on it, and the
 * decoding of HTML character references, comparing results with expected values written as tables.
 * No network is used: a Script holds the replies in order, service_for wraps it in a
 * TranslationService, and the client that service builds pops one reply per request while logging
 * the URL. A test fills the Script, calls translate, then reads the result together with the
 * logged URLs and the number of clients built. The Script is shared by reference, so it has to
 * outlive the service and its clients.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "main/text/html_references.hpp"
#include "main/translation/translation.hpp"

namespace glimtra {
namespace {

// Failures are Message values held in the same Result type as successes, so a test compares a
// whole Result with one of these instead of inspecting an error code.
const Message LONG_WORD{"LongWord", {}};
const Message EMPTY_RESPONSE{"EmptyResponse", {}};
Message failure(TextKey key, std::vector<std::string> args = {}) { return Message{key, std::move(args)}; }

// The chunks' texts.
std::vector<std::string> chunks_of(std::string_view text) {
    // A failed split is recorded without stopping the test and yields an empty list. The second
    // is_failure check keeps std::get from throwing when the Result holds a Message.
    auto result = split_into_chunks(text);
    EXPECT_FALSE(is_failure(result)) << "for " << text;
    std::vector<std::string> texts;
    if (!is_failure(result)) {
        for (const Chunk& chunk : std::get<std::vector<Chunk>>(result)) texts.push_back(chunk.text);
    }
    return texts;
}

// The chunks joined as their translations are: the text again, with each cut's white space
// reduced to its line breaks or one space.
std::string rejoined(const std::vector<Chunk>& chunks) {
    // The last chunk's joint is expected to be empty, so the loop needs no special case for the
    // end.
    std::string joined;
    for (const Chunk& chunk : chunks) joined += chunk.text + chunk.joint;
    return joined;
}

TEST(SplitIntoChunks, CutsAtWhiteSpaceWithinTheByteLimit) {
    // 480 bytes is the longest word that still fits in one chunk. Two 300-byte words exceed the
    // limit together but not alone, which forces exactly one cut between them.
    const std::string w480(480, 'a');
    const std::string w300(300, 'b');
    const std::string w300c(300, 'c');
    std::string hundred;
    // One hundred one-letter words with 99 spaces make 199 bytes, so many words still stay in one
    // chunk: the limit is on bytes, not on words.
    for (int i = 0; i < 100; ++i) hundred += (i ? " w" : "w");

    // Only the chunk texts are compared here; the joints between them are covered by the line
    // break and sentence cases further down.
    struct Case {
        std::string text;
        std::vector<std::string> chunks;
    };
    // The rows near the limit count the white space's own bytes. 476 x's, a three-byte U+3000 and
    // y make exactly 480 and stay whole, while 478 x's and the same space already make 481, so y
    // moves to the next chunk. 478 x's with " y" also reach 480, leaving z alone.
    const Case cases[] = {
        {"", {}},
        {" \t\n\u3000", {}},
        {"Hello world", {"Hello world"}},
        {"  Hello \n\n world\t ", {"Hello \n\n world"}},
        {w480, {w480}},
        {" " + w480 + " ", {w480}},
        {w300 + "\n" + w300c, {w300, w300c}},
        {hundred, {hundred}},
        // No-break and ideographic spaces separate words like any other white space.
        {w300 + "\u00a0" + w300c, {w300, w300c}},
        {w300 + "\u3000" + w300c, {w300, w300c}},
        {"a\u00a0b", {"a\u00a0b"}},
        // A chunk filled to the limit drops the white space at its boundary.
        {std::string(478, 'x') + " y z", {std::string(478, 'x') + " y", "z"}},
        {std::string(479, 'x') + "  y", {std::string(479, 'x'), "y"}},
        // White space that does not fit after a chunk's last word ends the chunk: the next word
        // starts a new one instead of being glued on.
        {std::string(479, 'x') + "\u00a0y z", {std::string(479, 'x'), "y z"}},
        {std::string(478, 'x') + "\u3000y", {std::string(478, 'x'), "y"}},
        {std::string(477, 'x') + " \u3000y", {std::string(477, 'x'), "y"}},
        {std::string(476, 'x') + "\u3000\u3000y", {std::string(476, 'x'), "y"}},
        {std::string(476, 'x') + "\u3000y", {std::string(476, 'x') + "\u3000y"}},
        // Bytes that are not UTF-8 count as word characters, one byte each.
        {"\xff\xfe \xc3", {"\xff\xfe \xc3"}},
        {std::string(480, '\x80'), {std::string(480, '\x80')}},
        {"a\xe2\x80", {"a\xe2\x80"}},
    };
    for (const auto& c : cases) EXPECT_EQ(chunks_of(c.text), c.chunks) << "for \"" << c.text.substr(0, 40) << "\"";
}

TEST(SplitIntoChunks, ChunksNeverExceedTheLimitNorTouchWhiteSpace) {
    std::string text;
    // Word lengths cycle from 1 to 17 bytes, so cuts land at varied offsets. Every fifth word, the
    // first included, is followed by U+2028 and a newline, which puts multi-byte white space and
    // runs of separators near some of the cuts.
    for (int i = 0; i < 300; ++i) text += std::string(1 + i % 17, 'k') + (i % 5 ? " " : "\u2028\n");
    const auto chunks = chunks_of(text);
    // About 3,100 bytes cannot fit in three chunks. The assertion stops the test if splitting
    // failed, since the loop below would otherwise pass on an empty list.
    ASSERT_GT(chunks.size(), 3u);
    for (const auto& chunk : chunks) {
        EXPECT_LE(chunk.size(), MAX_CHUNK_BYTES);
        EXPECT_NE(chunk.front(), ' ');
        EXPECT_NE(chunk.back(), ' ');
        EXPECT_NE(chunk.back(), '\n');
    }
}

TEST(SplitIntoChunks, LongWordFailsWherePossible) {
    const std::string w481(481, 'a');
    std::string accented;
    // 241 two-byte characters make 482 bytes, so this word is too long although its character
    // count is far below 480.
    for (int i = 0; i < 241; ++i) accented += "\u00e9";
    // Wherever the long word stands, the whole split fails: the short words before or after it do
    // not come back as a partial result.
    for (const std::string& text : {w481, "short words first " + w481, w481 + " after", accented})
        EXPECT_EQ(split_into_chunks(text), (Result<std::vector<Chunk>>{LONG_WORD})) << text.size();
}

TEST(SplitIntoChunks, EndsAtALineBreakThenASentenceThenWhiteSpace) {
    // Five of these 95-byte lines with four newlines between them take 479 bytes. The fifth line
    // therefore ends just inside the limit, and the newline after it becomes the joint.
    const std::string line95 = std::string(94, 'l') + ".";
    const std::string words = "word word word word word word word word word word word word word word ";  // 70 bytes
    std::string six_sentences;  // 420 bytes without a sentence end
    for (int i = 0; i < 6; ++i) six_sentences += words;
    struct Case {
        std::string text;
        // Whole Chunk values are compared, so a row fixes both the text and the joint that will
        // follow its translation.
        std::vector<Chunk> chunks;
    };
    const std::string l4 = line95 + "\n" + line95 + "\n" + line95 + "\n" + line95;  // 383 bytes
    // The plain white space rows can be traced by length: six_sentences is 420 bytes and 59 more
    // reach the end of a word at 479. The next word would end at 484, so the cut falls there. Of
    // the 840 bytes, 360 remain after the cut space, and dropping the trailing space leaves 359.
    // In the row with "three.", the later sentence end at 446 bytes is chosen over the one at 13.
    const Case cases[] = {
        // Ten lines: the cut falls after the fifth line, and the line break survives it.
        {l4 + "\n" + line95 + "\n" + l4 + "\n" + line95,
         {{l4 + "\n" + line95, "\n"}, {l4 + "\n" + line95, ""}}},
        // A paragraph break at the cut stays two line breaks; white space around it goes.
        {std::string(300, 'a') + " \n\n\t" + std::string(300, 'b'),
         {{std::string(300, 'a'), "\n\n"}, {std::string(300, 'b'), ""}}},
        {std::string(300, 'a') + "\r\n" + std::string(300, 'b'),
         {{std::string(300, 'a'), "\r\n"}, {std::string(300, 'b'), ""}}},
        // An early line break wins over a later sentence end and later spaces; then the sentence end.
        {"Hi!\n" + six_sentences + "end. " + six_sentences,
         {{"Hi!", "\n"}, {six_sentences + "end.", " "}, {six_sentences.substr(0, 419), ""}}},
        // Without a line break, the last sentence end in reach, closing marks included.
        {"One (really?) " + six_sentences + "two \"three.\" " + six_sentences,
         {{"One (really?) " + six_sentences + "two \"three.\"", " "}, {six_sentences.substr(0, 419), ""}}},
        {"Tamam\u3002 " + six_sentences + six_sentences,
         {{"Tamam\u3002", " "}, {six_sentences + words.substr(0, 59), " "}, {six_sentences.substr(0, 359), ""}}},
        // Neither: the last white space in reach, as before.
        {six_sentences + six_sentences, {{six_sentences + words.substr(0, 59), " "}, {six_sentences.substr(0, 359), ""}}},
    };
    for (const auto& c : cases) {
        const auto result = split_into_chunks(c.text);
        // Fatal, unlike the check in chunks_of, because std::get on the next step would throw if
        // the result were a failure.
        ASSERT_FALSE(is_failure(result)) << c.text.substr(0, 40);
        const auto& chunks = std::get<std::vector<Chunk>>(result);
        EXPECT_EQ(chunks, c.chunks) << "for \"" << c.text.substr(0, 40) << "\"";
        // Counting newlines in the rejoined text shows that a cut neither loses nor adds a line
        // break. The comparison is exact because no row begins or ends with a newline, where
        // trimming would drop it.
        std::size_t breaks = 0;
        for (const Chunk& chunk : chunks) EXPECT_LE(chunk.text.size(), MAX_CHUNK_BYTES);
        for (const char ch : rejoined(chunks)) breaks += ch == '\n';
        EXPECT_EQ(breaks, static_cast<std::size_t>(std::count(c.text.begin(), c.text.end(), '\n')));
    }
}

// Plays the service: hands out scripted outcomes in order and records every URL asked for.
struct Script {
    // Consumed from the front, one per request; whatever is left over shows that a request was not
    // made.
    std::deque<PlatformResult<HttpReply>> outcomes;
    std::vector<std::string> urls;
    // Counts calls to the factory rather than requests, so a test can tell one client reused for
    // several chunks from a client built per chunk.
    int clients_built = 0;
};

// Holds no state of its own: everything goes to the referenced Script, so the test can still read
// it once translate has finished with the client.
class ScriptedClient final : public HttpClient {
public:
    explicit ScriptedClient(Script& script) : script_(script) {}
    PlatformResult<HttpReply> get(const std::string& url) override {
        // Logged before the outcome is looked at, so requests that fail count as well.
        script_.urls.push_back(url);
        // Taking the front of an empty deque is undefined, so an unplanned extra request gets a
        // send failure instead, which surfaces as NoConnection in the result.
        if (script_.outcomes.empty()) return PlatformError{PlatformError::Kind::Send, "no more replies"};
        // Copied rather than bound by reference, because pop_front destroys the element that front
        // refers to.
        auto outcome = script_.outcomes.front();
        script_.outcomes.pop_front();
        return outcome;
    }

private:
    Script& script_;
};

TranslationService service_for(Script& script) {
    // The factory runs only when a client is asked for, so the count stays at zero if translate
    // returns early. It captures the Script by reference, which lets a test refill or reset it
    // between calls.
    return {"https://svc.test/get", [&script]() -> PlatformResult<std::unique_ptr<HttpClient>> {
                ++script.clients_built;
                return std::make_unique<ScriptedClient>(script);
            }};
}

// The text is pasted into the JSON as it stands, so a caller must pass it already escaped: a quote
// or a lone backslash would break the reply.
HttpReply ok(std::string_view text) {
    return {200, R"({"responseStatus":200,"responseDetails":"","responseData":{"translatedText":")" +
                     std::string(text) + R"("}})"};
}

TEST(Translate, EqualCodesReturnTheTextWithoutAnyRequest) {
    Script script;
    // One thousand letters without a space would fail with LongWord if they were split. Getting
    // the text back with its outer white space shows that equal codes are handled before any
    // splitting or trimming.
    const std::string text = "  " + std::string(1000, 'a') + "\n";
    EXPECT_EQ(translate(text, "en", "en", service_for(script)), Result<std::string>(text));
    EXPECT_EQ(script.clients_built, 0);
}

TEST(Translate, BlankTextGivesEmptyResultWithoutRequest) {
    Script script;
    // Blank input is a success with an empty string, not a failure, and it leaves no joint or
    // white space behind. The no-break space counts as blank too.
    EXPECT_EQ(translate(" \n\u00a0", "en", "tr", service_for(script)), Result<std::string>(""));
    EXPECT_TRUE(script.urls.empty());
}

TEST(Translate, SendsEachChunkFormEncodedAndJoinsTheResults) {
    Script script;
    // The doubled backslash leaves a JSON escape in the reply body, so the expected ü also shows
    // that the escape is decoded.
    script.outcomes = {ok("Merhaba d\\u00fcnya")};
    EXPECT_EQ(translate("Hello world", "en", "tr", service_for(script)), Result<std::string>("Merhaba dünya"));
    EXPECT_EQ(script.urls, std::vector<std::string>{"https://svc.test/get?q=Hello+world&langpair=en%7Ctr"});

    // Resets the URL log and the client count as well as the outcomes, so the checks below see
    // only the second call.
    script = {};
    script.outcomes = {ok("one"), ok(" two ")};
    // Makes two chunks, the second ending in characters that need care in a form-encoded query. A
    // literal plus has to become %2B, since a bare plus stands for a space, and é is sent as its
    // two UTF-8 bytes, %C3%A9.
    const std::string text = std::string(300, 'a') + "\n" + std::string(299, 'b') + "*-._~!é&=+";
    // The newline comes from the first chunk's joint, and the spaces around "two" are the
    // service's own, kept as received.
    EXPECT_EQ(translate(text, "de", "it", service_for(script)), Result<std::string>("one\n two "));
    ASSERT_EQ(script.urls.size(), 2u);
    // Both requests go through the same client.
    EXPECT_EQ(script.clients_built, 1);
    EXPECT_EQ(script.urls[0], "https://svc.test/get?q=" + std::string(300, 'a') + "&langpair=de%7Cit");
    EXPECT_EQ(script.urls[1],
              "https://svc.test/get?q=" + std::string(299, 'b') + "*-._%7E%21%C3%A9%26%3D%2B&langpair=de%7Cit");
}

TEST(Translate, LongWordSendsNothing) {
    Script script;
    // "fine" would be a valid chunk by itself, but the text is split completely before the first
    // request, so the failure comes up before anything is sent.
    EXPECT_EQ(translate("fine " + std::string(481, 'x'), "en", "tr", service_for(script)),
              Result<std::string>(LONG_WORD));
    EXPECT_TRUE(script.urls.empty());
}

TEST(Translate, ReadsTheReplyStrictly) {
    const Message undecodable = failure("UnreadableReply");
    std::string deep;
    // A parser that recursed once per bracket without a bound would go 100,000 calls deep here and
    // could exhaust the stack, so the reply must be refused by depth.
    for (int i = 0; i < 100000; ++i) deep += "[";
    // With the enclosing object this nests 61 levels and is accepted, while the row with 70 arrays
    // is refused. The depth limit lies between the two and applies even to a field that is
    // otherwise ignored.
    std::string nested_ok = R"({"responseStatus":200,"x":)" + std::string(60, '[') + std::string(60, ']') +
                            R"(,"responseData":{"translatedText":"ok"}})";

    struct Case {
        std::string body;
        Result<std::string> expected;
    };
    // The rows fix an order of precedence: the reply must first parse as the expected record, then
    // the quota flag decides, then the status, and only then the translated text. A null or absent
    // responseData under status 200 is an empty response, whereas an object without translatedText
    // is unreadable. Status matching is exact, so 200 and "200" pass but 200.0 and " 200" do not.
    // For a wait, hours default to 0 and seconds are dropped.
    const Case cases[] = {
        {R"({"responseStatus":200,"responseData":{"translatedText":"Selam","match":1},"extra":[1,{}]})", "Selam"},
        {R"({"responseStatus":"200","responseDetails":"","quotaFinished":false,"responseData":{"translatedText":"a"}})",
         "a"},
        {R"({"responseStatus":200,"responseData":{"translatedText":" a&amp;b &lt; "}})", " a&b < "},
        {nested_ok, "ok"},
        // Any other status: the service's own words, else the status it gave.
        {R"({"responseStatus":200.0,"responseDetails":"float","responseData":{"translatedText":"a"}})",
         failure("ServiceRefused", {"float"})},
        {R"({"responseStatus":" 200","responseData":{"translatedText":"a"}})", failure("ServiceError", {"200"})},
        {R"({"responseStatus":null,"responseData":{"translatedText":"a"}})", failure("ServiceError", {"null"})},
        {R"({"responseStatus":"","responseData":{"translatedText":"a"}})", failure("ServiceError", {"?"})},
        {R"({"responseStatus":403,"responseDetails":"INVALID LANGUAGE PAIR","responseData":null})",
         failure("ServiceRefused", {"INVALID LANGUAGE PAIR"})},
        // The words are one tidy line however the service wrote them.
        {R"({"responseStatus":403,"responseDetails":"  BAD\r\n\tPAIR \u0007 x  "})", failure("ServiceRefused", {"BAD PAIR x"})},
        {R"({"responseStatus":403,"responseDetails":")" + std::string(400, 'w') + R"("})",
         failure("ServiceRefused", {std::string(300, 'w') + "…"})},
        // The quota, whatever the status, is the day's limit, with the time until it is available
        // again when the service says it; the status 429 alone is too many requests at once.
        {R"({"responseStatus":200,"quotaFinished":true,"responseDetails":"QUOTA USED","responseData":{"translatedText":"a"}})",
         failure("DailyLimit")},
        {R"({"responseStatus":429,"quotaFinished":true,"responseDetails":""})", failure("DailyLimit")},
        {R"({"responseStatus":403,"quotaFinished":true,"responseDetails":"MYMEMORY WARNING: YOU USED ALL AVAILABLE )"
         R"(FREE TRANSLATIONS FOR TODAY. NEXT AVAILABLE IN  10 HOURS 20 MINUTES 30 SECONDS VISIT HTTPS://EXAMPLE.NET"})",
         failure("DailyLimitAgain", {"10", "20"})},
        {R"({"responseStatus":200,"quotaFinished":true,"responseDetails":"next available in 45 minutes"})",
         failure("DailyLimitAgain", {"0", "45"})},
        {R"({"responseStatus":"429","responseDetails":"NEXT AVAILABLE IN 10 HOURS"})", failure("TooManyRequests")},
        {R"({"responseStatus":429})", failure("TooManyRequests")},
        {R"({"responseStatus":200,"responseData":null})", EMPTY_RESPONSE},
        {R"({"responseStatus":200})", EMPTY_RESPONSE},
        {R"({"responseStatus":200,"responseData":{"translatedText":"   "}})", EMPTY_RESPONSE},
        {R"({"responseStatus":200,"responseData":{"translatedText":"\n\u00a0\u3000"}})", EMPTY_RESPONSE},
        {R"({"responseStatus":200,"responseData":{"translatedText":""}})", EMPTY_RESPONSE},
        // Not the reply record.
        {R"({"responseStatus":200,"responseStatus":200,"responseData":{"translatedText":"a"}})", undecodable},
        {R"({"responseStatus":200,"responseData":{"translatedText":"a","translatedText":"b"}})", undecodable},
        {R"({"responseStatus":200,"x":{"k":1,"k":2},"responseData":{"translatedText":"a"}})", undecodable},
        {R"({"responseData":{"translatedText":"a"}})", undecodable},
        {R"({"responseStatus":200,"responseData":{}})", undecodable},
        {R"({"responseStatus":200,"responseData":{"translatedText":5}})", undecodable},
        {R"({"responseStatus":200,"responseData":[]})", undecodable},
        {R"({"responseStatus":200,"responseData":"text"})", undecodable},
        {R"({"responseStatus":200,"responseDetails":null,"responseData":{"translatedText":"a"}})", undecodable},
        {R"({"responseStatus":200,"quotaFinished":null,"responseData":{"translatedText":"a"}})", undecodable},
        {R"({"responseStatus":200,"quotaFinished":"false","responseData":{"translatedText":"a"}})", undecodable},
        {R"([{"responseStatus":200}])", undecodable},
        {"<!DOCTYPE html><html><body>Moved</body></html>", undecodable},
        {R"({"responseStatus":200,"responseData":{"translatedText":"a"}} trailing)", undecodable},
        {R"({"responseStatus":200,"responseData":{"translatedText":"a"}}{})", undecodable},
        {"", undecodable},
        {deep, undecodable},
        {R"({"responseStatus":200,"x":)" + std::string(70, '[') + std::string(70, ']') + "}", undecodable},
        // JSON text must be UTF-8; a reply that is not is refused as a whole.
        {"{\"responseStatus\":200,\"responseData\":{\"translatedText\":\"a\xff\"}}", undecodable},
        {R"({"responseStatus":200,"responseData":{"translatedText":"\ud800"}})", undecodable},
    };
    for (const auto& c : cases) {
        // Each row gets a new Script, so a leftover reply or logged URL cannot carry over to the
        // next.
        Script script;
        script.outcomes = {HttpReply{200, c.body}};
        EXPECT_EQ(translate("hi", "en", "tr", service_for(script)), c.expected) << c.body.substr(0, 120);
    }
}

TEST(Translate, TellsTransportAndStatusFailuresApart) {
    struct Case {
        PlatformResult<HttpReply> outcome;
        Message expected;
    };
    // For HTTP errors the status code decides even if the body is a valid reply, as with 499. A
    // 429 body is still read, because its quota flag turns TooManyRequests into DailyLimit. A
    // transport error may carry the status received before it broke off: 502 or 429 then outranks
    // the cut or slow body, while 200 leaves the transport error as the cause.
    const Case cases[] = {
        {HttpReply{429, "{}"}, failure("TooManyRequests")},
        {HttpReply{429, R"({"responseStatus":429,"responseDetails":"TOO MANY REQUESTS"})"}, failure("TooManyRequests")},
        {HttpReply{429, R"({"responseStatus":429,"quotaFinished":true})"}, failure("DailyLimit")},
        {HttpReply{403, ""}, failure("ServiceError", {"HTTP 403"})},
        {HttpReply{499, ok("x").body}, failure("ServiceError", {"HTTP 499"})},
        {HttpReply{503, "<html/>"}, failure("ServiceError", {"HTTP 503"})},
        {HttpReply{599, ""}, failure("ServiceError", {"HTTP 599"})},
        {PlatformError{PlatformError::Kind::Send, "could not resolve"}, failure("NoConnection")},
        {PlatformError{PlatformError::Kind::TimedOut, "timed out"}, failure("ServiceTimeout")},
        {PlatformError{PlatformError::Kind::TimedOut, "timed out", 200}, failure("ServiceTimeout")},
        {PlatformError{PlatformError::Kind::Tls, "certificate"}, failure("CertificateError")},
        {PlatformError{PlatformError::Kind::Body, "cut", 200}, failure("UnreadableReply")},
        {PlatformError{PlatformError::Kind::Body, "cut", 502}, failure("ServiceError", {"HTTP 502"})},
        {PlatformError{PlatformError::Kind::TimedOut, "slow body", 429}, failure("TooManyRequests")},
        {PlatformError{PlatformError::Kind::Setup, ""}, failure("ServiceSetup")},
        {HttpReply{302, ""}, failure("UnreadableReply")},
    };
    for (const auto& c : cases) {
        Script script;
        script.outcomes = {c.outcome};
        EXPECT_EQ(translate("hi", "en", "tr", service_for(script)), Result<std::string>(c.expected)) << c.expected.key;
    }
    // A redirect's body is still read as the reply.
    Script script;
    // The empty 302 above fails only because its body cannot be parsed; with a readable body a
    // redirect status is no obstacle.
    script.outcomes = {HttpReply{301, ok("moved").body}};
    EXPECT_EQ(translate("hi", "en", "tr", service_for(script)), Result<std::string>("moved"));
}

TEST(Translate, FirstFailingChunkStopsTheRest) {
    Script script;
    script.outcomes = {ok("one"), HttpReply{503, ""}, ok("three")};
    // Two 400-letter words and a space take 801 bytes, so each word becomes a chunk with a request
    // of its own.
    const std::string text = std::string(400, 'a') + " " + std::string(400, 'b') + " " + std::string(400, 'c');
    // The translation already received for the first chunk is discarded: the caller gets the
    // failure alone, not a partial text.
    EXPECT_EQ(translate(text, "en", "tr", service_for(script)), Result<std::string>(failure("ServiceError", {"HTTP 503"})));
    EXPECT_EQ(script.urls.size(), 2u);
}

TEST(Translate, UnbuildableClientIsASetupFailure) {
    // The error comes from the factory, before there is a client to ask, yet it ends in the same
    // message as a Setup error returned by get.
    TranslationService service{"https://svc.test/get", []() -> PlatformResult<std::unique_ptr<HttpClient>> {
                                   return PlatformError{PlatformError::Kind::Setup, "no TLS"};
                               }};
    EXPECT_EQ(translate("hi", "en", "tr", service), Result<std::string>(failure("ServiceSetup")));
}

TEST(DecodeHtmlReferences, FollowsTheTokenizerForText) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Some older names work without a semicolon and the longest match wins, so "&notit;" becomes ¬
    // followed by "it;" while "&notin;" is one symbol. Numbers from 0x80 to 0x9F are read as
    // Windows-1252, so 150 (0x96) gives U+2013, and 0x81, which has no entry there, stays as it
    // is. Zero, surrogates and values past U+10FFFF become U+FFFD, including one with too many
    // digits for a 64-bit integer. Decoded output is not scanned again.
    const Case cases[] = {
        {"a &amp; b", "a & b"},
        {"&lt;p&gt; &quot;x&quot; &#39;y&#39; &apos;", "<p> \"x\" 'y' '"},
        {"&amp", "&"},
        {"&copy 2024", "\u00a9 2024"},
        {"&ampx", "&x"},
        {"&notit;", "\u00acit;"},
        {"&notin;", "\u2209"},
        {"&NotNestedGreaterGreater;", "\u2aa2\u0338"},
        {"&CounterClockwiseContourIntegral;", "\u2233"},
        {"&hellip;&nbsp;&euro;", "\u2026\u00a0\u20ac"},
        {"&#65;&#x42;&#X43;", "ABC"},
        {"&#x1F600;", "\U0001F600"},
        {"&#65x &#x41g", "Ax Ag"},
        {"&#0;", "\ufffd"},
        {"&#x110000;", "\ufffd"},
        {"&#99999999999999999999;", "\ufffd"},
        {"&#xD800;&#xdfff;", "\ufffd\ufffd"},
        {"&#x80;&#150;&#x9F;", "\u20ac\u2013\u0178"},
        {"&#x81;", "\u0081"},
        {"&#x0000000041;", "A"},
        // Not references: left exactly as they are.
        {"& ", "& "},
        {"&", "&"},
        {"&#", "&#"},
        {"&#;", "&#;"},
        {"&#x;", "&#x;"},
        {"&#xg;", "&#xg;"},
        {"&unknown;", "&unknown;"},
        {"&Amp;", "&Amp;"},
        {"&&amp;&", "&&&"},
        {"R&D", "R&D"},
        {"caf\xc3\xa9 \xff&amp;", "caf\xc3\xa9 \xff&"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_html_references(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace glimtra
