#include "main/translation/translation.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "main/text/html_references.hpp"
#include "main/text/unicode_text.hpp"

namespace glimtra {
namespace {

// The text without white space at either end.
std::string_view trim(std::string_view text) {
    std::size_t start = text.size();
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char c = decode_utf8_at(text, pos);
        if (!is_white_space(c)) {
            start = std::min(start, pos);
            end = pos + c.length;
        }
        pos += c.length;
    }
    if (start > end) return {};
    return text.substr(start, end - start);
}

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

std::string_view reason_phrase(long status) {
    switch (status) {
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        default: return {};
    }
}

Failure service_error(std::string argument) { return Failure{"ServiceError", {std::move(argument)}}; }

Failure request_failure(std::string_view kind, const std::string& url) {
    return service_error(std::string(kind) + " for url (" + url + ")");
}

Failure status_failure(long status, const std::string& url) {
    std::string kind = status < 500 ? "HTTP status client error (" : "HTTP status server error (";
    kind += std::to_string(status);
    if (const std::string_view reason = reason_phrase(status); !reason.empty()) {
        kind += ' ';
        kind += reason;
    }
    kind += ')';
    return request_failure(kind, url);
}

// The reply record, read strictly.
struct ServiceReply {
    bool status_ok = false;
    std::string details;
    bool quota_finished = false;
    std::optional<std::string> translated_text;  // nullopt: responseData absent or null
};

// Nesting deeper than this is not a reply of the service and is refused before it is built.
constexpr std::size_t MAX_JSON_DEPTH = 64;

// Parser events of a first pass over the body that stops at anything the service never sends:
// malformed JSON, nesting deeper than MAX_JSON_DEPTH, a key given twice in one object.
class StrictShape {
public:
    using json = nlohmann::json;

    bool null() { return true; }
    bool boolean(bool /*value*/) { return true; }
    bool number_integer(json::number_integer_t /*value*/) { return true; }
    bool number_unsigned(json::number_unsigned_t /*value*/) { return true; }
    bool number_float(json::number_float_t /*value*/, const json::string_t& /*text*/) { return true; }
    bool string(json::string_t& /*value*/) { return true; }
    bool binary(json::binary_t& /*value*/) { return true; }
    bool start_object(std::size_t /*size*/) { return open(); }
    bool key(json::string_t& key) { return open_keys_.back().insert(key).second; }
    bool end_object() { return close(); }
    bool start_array(std::size_t /*size*/) { return open(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                     const nlohmann::detail::exception& /*error*/) {
        return false;
    }

private:
    bool open() {
        if (open_keys_.size() >= MAX_JSON_DEPTH) return false;
        open_keys_.emplace_back();
        return true;
    }
    bool close() {
        open_keys_.pop_back();
        return true;
    }

    std::vector<std::set<std::string>> open_keys_;  // one set of seen keys per open container
};

std::optional<ServiceReply> read_reply(const std::string& body) {
    StrictShape shape;
    if (!nlohmann::json::sax_parse(body, &shape)) return std::nullopt;
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) return std::nullopt;

    ServiceReply reply;
    const auto status = json.find("responseStatus");
    if (status == json.end()) return std::nullopt;
    reply.status_ok = (status->is_number_integer() && *status == 200) || (status->is_string() && *status == "200");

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

Result<std::string> translate_chunk(HttpClient& client, const std::string& endpoint, std::string_view chunk,
                                    std::string_view source, std::string_view target) {
    std::string langpair(source);
    langpair += '|';
    langpair += target;
    const std::string url = endpoint + "?q=" + form_urlencode(chunk) + "&langpair=" + form_urlencode(langpair);

    auto outcome = client.get(url);
    if (const auto* error = std::get_if<PlatformError>(&outcome)) {
        switch (error->kind) {
            case PlatformError::Kind::Send: return request_failure("error sending request", url);
            case PlatformError::Kind::Body:
                // A failed status is reported before its body would have been read.
                if (error->status >= 400 && error->status <= 599) return status_failure(error->status, url);
                return request_failure("request or response body error", url);
            default: return service_error("builder error");
        }
    }
    const auto& http = std::get<HttpReply>(outcome);
    if (http.status >= 400 && http.status <= 599) return status_failure(http.status, url);

    const std::optional<ServiceReply> reply = read_reply(http.body);
    if (!reply) return request_failure("error decoding response body", url);
    if (reply->quota_finished) return service_error(reply->details);
    if (!reply->status_ok) return service_error(reply->details);
    if (!reply->translated_text || is_blank(*reply->translated_text)) return Failure{"EmptyResponse", {}};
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
    const std::string_view trimmed = trim(text);
    std::vector<Chunk> chunks;
    std::size_t start = 0;  // always at a character that is not white space
    while (start < trimmed.size()) {
        const std::string_view rest = trimmed.substr(start);
        if (rest.size() <= MAX_CHUNK_BYTES) {
            chunks.push_back({std::string(rest), ""});
            break;
        }
        const std::optional<Cut> cut = best_cut(rest);
        if (!cut) return Failure{"LongWord", {}};
        chunks.push_back({std::string(rest.substr(0, cut->end)), joint_for(rest.substr(cut->end, cut->next - cut->end))});
        start += cut->next;
    }
    return chunks;
}

Result<std::string> translate(std::string_view text, std::string_view source, std::string_view target,
                              const TranslationService& service) {
    if (source == target) return std::string(text);

    auto split = split_into_chunks(text);
    if (auto* failure = std::get_if<Failure>(&split)) return std::move(*failure);
    const auto& chunks = std::get<std::vector<Chunk>>(split);

    if (!service.make_client) return service_error("builder error");
    auto built = service.make_client();
    if (is_failure(built)) return service_error("builder error");
    auto& client = std::get<std::unique_ptr<HttpClient>>(built);
    if (!client) return service_error("builder error");

    std::string joined;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        auto result = translate_chunk(*client, service.endpoint, chunks[i].text, source, target);
        if (auto* failure = std::get_if<Failure>(&result)) return std::move(*failure);
        if (i > 0) joined += chunks[i - 1].joint;
        joined += std::get<std::string>(result);
    }
    return joined;
}

}  // namespace glimtra
