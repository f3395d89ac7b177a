#include "main/translation/translation.hpp"

#include <cstdint>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "main/json/strict_json.hpp"
#include "main/text/html_references.hpp"
#include "main/text/unicode_text.hpp"

namespace glimtra {
namespace {

// The URL standard's application/x-www-form-urlencoded byte serializer.
std::string form_urlencode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == ' ') {
            out += '+';
        } else if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '*' ||
                   b == '-' || b == '.' || b == '_') {
            out += ch;
        } else {
            out += '%';
            out += HEX[b >> 4];
            out += HEX[b & 0x0F];
        }
    }
    return out;
}

// The service's own explanation, fit for one status line: control characters and runs of white
// space become single spaces, and a long text is cut at a character boundary.
std::string service_words(std::string_view details) {
    constexpr std::size_t MAX_WORDS_BYTES = 300;
    std::string words;
    bool space = false;
    for (std::size_t pos = 0; pos < details.size();) {
        const Utf8Char c = decode_utf8_at(details, pos);
        const std::string_view bytes = details.substr(pos, c.length);
        pos += c.length;
        if (!c.value) continue;
        if (is_white_space(c) || *c.value < 0x20 || (*c.value >= 0x7F && *c.value < 0xA0)) {
            space = !words.empty();
            continue;
        }
        if (words.size() + bytes.size() + (space ? 1 : 0) > MAX_WORDS_BYTES) {
            words += "…";
            break;
        }
        if (space) words += ' ';
        space = false;
        words += bytes;
    }
    return words;
}

// The number before `unit` ("10 HOURS"), when the text names one.
std::optional<unsigned> count_of(std::string_view text, std::string_view unit) {
    const std::size_t at = text.find(unit);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t end = at;
    while (end > 0 && text[end - 1] == ' ') --end;
    std::size_t begin = end;
    while (begin > 0 && begin + 6 > end && text[begin - 1] >= '0' && text[begin - 1] <= '9') --begin;
    if (begin == end) return std::nullopt;
    return static_cast<unsigned>(std::stoul(std::string(text.substr(begin, end - begin))));
}

// The day's quota is used up. The service's words add only when it is available again ("NEXT
// AVAILABLE IN 10 HOURS 20 MINUTES"), which the program says in its own words.
Message daily_limit(std::string_view details) {
    std::string upper(details);
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    const std::size_t next = upper.find("AVAILABLE IN");
    if (next == std::string::npos) return Message{"DailyLimit", {}};
    const std::string_view rest = std::string_view(upper).substr(next);
    const auto hours = count_of(rest, "HOUR");
    const auto minutes = count_of(rest, "MINUTE");
    if (!hours && !minutes) return Message{"DailyLimit", {}};
    return Message{"DailyLimitAgain", {std::to_string(hours.value_or(0)), std::to_string(minutes.value_or(0))}};
}

Message service_error(std::string status) {
    if (status.empty()) status = "?";
    return Message{"ServiceError", {std::move(status)}};
}

// The reply record, read strictly.
struct ServiceReply {
    bool status_ok = false;
    std::string status;  // responseStatus as the service wrote it
    std::string details;
    bool quota_finished = false;
    std::optional<std::string> translated_text;  // nullopt: responseData absent or null
};

std::optional<ServiceReply> read_reply(const std::string& body) {
    const auto parsed = parse_strict_json(body);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const nlohmann::json& json = *parsed;

    ServiceReply reply;
    const auto status = json.find("responseStatus");
    if (status == json.end()) return std::nullopt;
    reply.status_ok = (status->is_number_integer() && *status == 200) || (status->is_string() && *status == "200");
    reply.status = service_words(status->is_string() ? status->get<std::string>() : status->dump());

    if (const auto details = json.find("responseDetails"); details != json.end()) {
        if (!details->is_string()) return std::nullopt;
        reply.details = details->get<std::string>();
    }
    if (const auto quota = json.find("quotaFinished"); quota != json.end()) {
        if (!quota->is_boolean()) return std::nullopt;
        reply.quota_finished = quota->get<bool>();
    }
    if (const auto data = json.find("responseData"); data != json.end() && !data->is_null()) {
        if (!data->is_object()) return std::nullopt;
        const auto text = data->find("translatedText");
        if (text == data->end() || !text->is_string()) return std::nullopt;
        reply.translated_text = text->get<std::string>();
    }
    return reply;
}

// An HTTP status from 400 to 599. Too many requests may come with the service's own reply, which
// tells the day's quota from a short burst.
Message status_failure(long status, const std::string& body, ServiceContact& contact) {
    if (status != 429) return service_error("HTTP " + std::to_string(status));
    const std::optional<ServiceReply> reply = read_reply(body);
    if (!reply) return Message{"TooManyRequests", {}};
    contact.quota_finished |= reply->quota_finished;
    if (reply->quota_finished) return daily_limit(reply->details);
    return Message{"TooManyRequests", {}};
}

Result<std::string> translate_chunk(HttpClient& client, const std::string& endpoint, std::string_view chunk,
                                    std::string_view source, std::string_view target, ServiceContact& contact) {
    std::string langpair(source);
    langpair += '|';
    langpair += target;
    const std::string url = endpoint + "?q=" + form_urlencode(chunk) + "&langpair=" + form_urlencode(langpair);

    contact.asked = true;
    auto outcome = client.get(url);
    if (const auto* error = std::get_if<PlatformError>(&outcome)) {
        // A failed status counts before its body, which was not read in full.
        if (error->status >= 400 && error->status <= 599) return status_failure(error->status, {}, contact);
        switch (error->kind) {
            case PlatformError::Kind::TimedOut: return Message{"ServiceTimeout", {}};
            case PlatformError::Kind::Tls: return Message{"CertificateError", {}};
            case PlatformError::Kind::Send: return Message{"NoConnection", {}};
            case PlatformError::Kind::Body: return Message{"UnreadableReply", {}};
            default: return Message{"ServiceSetup", {}};
        }
    }
    const auto& http = std::get<HttpReply>(outcome);
    if (http.status >= 400 && http.status <= 599) return status_failure(http.status, http.body, contact);

    const std::optional<ServiceReply> reply = read_reply(http.body);
    if (!reply) return Message{"UnreadableReply", {}};
    contact.quota_finished |= reply->quota_finished;
    if (reply->quota_finished) return daily_limit(reply->details);
    if (!reply->status_ok) {
        if (reply->status == "429") return Message{"TooManyRequests", {}};
        std::string words = service_words(reply->details);
        if (!words.empty()) return Message{"ServiceRefused", {std::move(words)}};
        return service_error(reply->status);
    }
    if (!reply->translated_text || is_blank(*reply->translated_text)) return Message{"EmptyResponse", {}};
    return decode_html_references(*reply->translated_text);
}

// Where a chunk may end: before a run of white space, [end, next).
struct Cut {
    std::size_t end = 0;
    std::size_t next = 0;
    enum Rank { Space, Sentence, LineBreak } rank = Space;
};

// The best place to end a chunk that starts `text` and holds at most MAX_CHUNK_BYTES: the last
// line break in reach, else the last sentence end, else the last white space. None when the
// first word alone is too long.
std::optional<Cut> best_cut(std::string_view text) {
    std::optional<Cut> best;
    std::size_t pos = 0;
    while (pos < text.size() && pos <= MAX_CHUNK_BYTES) {
        Utf8Char c = decode_utf8_at(text, pos);
        if (!is_white_space(c)) {
            pos += c.length;
            continue;
        }
        Cut cut{pos, pos, ends_sentence(text.substr(0, pos)) ? Cut::Sentence : Cut::Space};
        for (; cut.next < text.size() && is_white_space(c); c = decode_utf8_at(text, cut.next)) {
            if (is_line_break(*c.value)) cut.rank = Cut::LineBreak;
            cut.next += c.length;
        }
        if (cut.end > 0 && (!best || cut.rank >= best->rank)) best = cut;
        pos = cut.next;
    }
    return best;
}

// What joins the translations on both sides of a cut: its line breaks, or one space.
std::string joint_for(std::string_view white_space) {
    std::string joint;
    for (std::size_t pos = 0; pos < white_space.size();) {
        const Utf8Char c = decode_utf8_at(white_space, pos);
        if (is_line_break(*c.value)) joint.append(white_space.substr(pos, c.length));
        pos += c.length;
    }
    return joint.empty() ? " " : joint;
}

}  // namespace

Result<std::vector<Chunk>> split_into_chunks(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    std::vector<Chunk> chunks;
    std::size_t start = 0;  // always at a character that is not white space
    while (start < trimmed.size()) {
        const std::string_view rest = trimmed.substr(start);
        if (rest.size() <= MAX_CHUNK_BYTES) {
            chunks.push_back({std::string(rest), ""});
            break;
        }
        const std::optional<Cut> cut = best_cut(rest);
        if (!cut) return Message{"LongWord", {}};
        chunks.push_back({std::string(rest.substr(0, cut->end)), joint_for(rest.substr(cut->end, cut->next - cut->end))});
        start += cut->next;
    }
    return chunks;
}

Result<std::string> translate(std::string_view text, std::string_view source, std::string_view target,
                              const TranslationService& service, ServiceContact* contact) {
    if (source == target) return std::string(text);

    auto split = split_into_chunks(text);
    if (auto* failure = std::get_if<Message>(&split)) return std::move(*failure);
    const auto& chunks = std::get<std::vector<Chunk>>(split);

    const Message unbuilt{"ServiceSetup", {}};
    if (!service.make_client) return unbuilt;
    auto built = service.make_client();
    if (is_failure(built)) return unbuilt;
    auto& client = std::get<std::unique_ptr<HttpClient>>(built);
    if (!client) return unbuilt;

    ServiceContact ignored;
    std::string joined;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        auto result = translate_chunk(*client, service.endpoint, chunks[i].text, source, target,
                                      contact != nullptr ? *contact : ignored);
        if (auto* failure = std::get_if<Message>(&result)) return std::move(*failure);
        if (i > 0) joined += chunks[i - 1].joint;
        joined += std::get<std::string>(result);
    }
    return joined;
}

}  // namespace glimtra
