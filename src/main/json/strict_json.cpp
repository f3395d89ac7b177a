/*
 * Parses JSON while refusing two things the library would accept: a key repeated within one
 * object, and nesting beyond a limit. The checks run in the parser's callback, and both a refusal
 * and a syntax error come out as nullopt.
 */
#include "main/json/strict_json.hpp"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace glimtra {
namespace {

using nlohmann::json;

// Thrown from the parser's callback to stop at once.
struct Refused {};

}  // namespace

std::optional<json> parse_strict_json(std::string_view text, std::size_t max_depth) {
    std::vector<std::set<std::string, std::less<>>> keys;  // one set per open object
    const json::parser_callback_t check = [&](int depth, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                // The outermost bracket has depth 0: with max_depth 2, [[1]] passes and [[[1]]] is
                // refused at its third bracket.
                if (static_cast<std::size_t>(depth) >= max_depth) throw Refused{};
                if (event == json::parse_event_t::object_start) keys.emplace_back();
                break;
            case json::parse_event_t::key:
                // Only the innermost open object is consulted, so {"a":{"a":1}} passes and
                // {"a":1,"a":2} does not.
                if (!keys.back().insert(parsed.get<std::string>()).second) throw Refused{};
                break;
            case json::parse_event_t::object_end:
                keys.pop_back();
                break;
            default:
                break;
        }
        // Returning false would make the parser drop the value.
        return true;
    };
    try {
        return json::parse(text.begin(), text.end(), check);
    } catch (const json::exception&) {
    } catch (const Refused&) {
    }
    return std::nullopt;
}

}  // namespace glimtra
