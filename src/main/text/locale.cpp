/*
 * Turns the JSON document of interface texts into one key-to-text map per language, or into a
 * failure that says where the document is wrong. LocaleTable::parse runs the stages in a fixed
 * order: duplicate keys are caught during JSON parsing, then the shape and language order are
 * checked, then the number of languages, then keys and placeholders across languages. Each stage
 * relies on the ones before it, and only then are the strings moved into LocaleTexts. Inside the
 * stages a fault travels as a thrown Fault or a returned string, and parse turns both into a
 * failed Result. Lookups afterwards only read the finished maps.
 */
#include "main/text/locale.hpp"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/text/catalogue.hpp"
#include "main/text/unicode_text.hpp"

namespace glimtra {

namespace {

// The language whose placeholders the others must match. check_consistency uses the result of its
// search for this code unchecked, so LANGUAGES has to contain it.
constexpr std::string_view REFERENCE_CODE = "en";

// Every "{n}" in the text, sorted, duplicates kept.
std::vector<std::string> placeholders_of(std::string_view text) {
    std::vector<std::string> found;
    // The search resumes one character after the last brace, not after the last match, so in
    // "{{0}" the first brace fails and the second still yields "{0}".
    for (std::size_t open = text.find('{'); open != std::string_view::npos;
         open = text.find('{', open + 1)) {
        std::size_t close = open + 1;
        while (close < text.size() && text[close] >= '0' && text[close] <= '9') ++close;
        // At least one digit and a closing brace are required: "{}", "{name}" and an unfinished
        // "{12" count as plain text. For "{12}" at 0, close is 3 and the piece is 4 characters
        // long.
        if (close > open + 1 && close < text.size() && text[close] == '}') {
            found.emplace_back(text.substr(open, close - open + 1));
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

struct ParsedLanguage {
    std::string code;
    std::vector<std::pair<std::string, std::string>> texts;  // document order
};

using Document = nlohmann::ordered_json;

// What is wrong with the document, said so that whoever edits the table finds the place.
struct Fault {
    std::string description;
};

// How the faults name a JSON value that is not what the table wants.
std::string kind_of(const Document& value) {
    switch (value.type()) {
        case Document::value_t::null: return "null";
        case Document::value_t::boolean: return "a boolean";
        case Document::value_t::number_integer:
        case Document::value_t::number_unsigned:
        case Document::value_t::number_float: return "a number";
        case Document::value_t::string: return "a string";
        case Document::value_t::array: return "an array";
        case Document::value_t::object: return "an object";
        default: return "binary data";
    }
}

std::string expected_codes() {
    std::string list;
    for (const Language& language : LANGUAGES) {
        if (!list.empty()) list += ", ";
        list += '"' + std::string(language.code) + '"';
    }
    return list;
}

// The document in its order; a key given twice in a language is a fault, which a parsed object
// could no longer show.
Document parse_document(std::string_view json) {
    // The stack follows the nesting: the set at the bottom holds the language codes, the one above
    // it the text keys of the language being read.
    std::vector<std::set<std::string, std::less<>>> keys;  // one set per open object
    std::string language;
    const Document::parser_callback_t check = [&](int, Document::parse_event_t event, Document& parsed) {
        if (event == Document::parse_event_t::object_start) keys.emplace_back();
        if (event == Document::parse_event_t::object_end) keys.pop_back();
        if (event != Document::parse_event_t::key) return true;
        std::string name = parsed.get<std::string>();
        // At depth one the key is a language code. It is remembered so that a duplicate deeper
        // down can name its language: {"tr":{"a":"x","a":"y"}} gives duplicate key "a" in "tr".
        if (keys.size() == 1) language = name;
        if (!keys.back().insert(name).second) {
            throw Fault{"duplicate key \"" + name + "\"" + (keys.size() > 1 ? " in \"" + language + "\"" : "")};
        }
        // Returning true keeps the value in the document; false would make the parser drop it.
        return true;
    };
    return Document::parse(json.begin(), json.end(), check);
}

// The document's exact shape, { code: { key: "text", ... }, ... }, with the languages in the
// catalogue's order; the first fault in document order otherwise.
std::vector<ParsedLanguage> read_languages(const Document& document) {
    if (!document.is_object()) throw Fault{"the document is " + kind_of(document) + ", not an object"};
    std::vector<ParsedLanguage> languages;
    for (const auto& [code, members] : document.items()) {
        const std::size_t index = languages.size();
        // The bound is tested first, so a surplus language is reported instead of indexing past
        // LANGUAGES. A document that stops early passes here, and parse catches it by the count.
        if (index >= LANGUAGES.size() || code != LANGUAGES[index].code) {
            throw Fault{"unexpected language \"" + code + "\" at position " + std::to_string(index + 1) +
                        "; expected " + expected_codes()};
        }
        if (!members.is_object()) {
            throw Fault{"the value of \"" + code + "\" is " + kind_of(members) + ", not an object"};
        }
        // The reference stays valid through the inner loop because languages grows only once per
        // outer turn.
        ParsedLanguage& language = languages.emplace_back(ParsedLanguage{code, {}});
        for (const auto& [key, text] : members.items()) {
            if (!text.is_string()) {
                throw Fault{"the text of \"" + key + "\" in \"" + code + "\" is " + kind_of(text) + ", not a string"};
            }
            language.texts.emplace_back(key, text.get<std::string>());
        }
    }
    return languages;
}

// Same keys in the same order as the first language, and the placeholders of the reference one.
std::string check_consistency(const std::vector<ParsedLanguage>& languages) {
    const ParsedLanguage& first = languages.front();
    const auto reference = std::find_if(languages.begin(), languages.end(), [](const auto& language) {
        return language.code == REFERENCE_CODE;
    });
    for (const ParsedLanguage& language : languages) {
        // Names are compared before counts, so a missing key is reported where the lists part.
        // With a, b, c in the first language and a, c in another, the message names key 2, not a
        // difference in length.
        const std::size_t common = std::min(language.texts.size(), first.texts.size());
        for (std::size_t i = 0; i < common; ++i) {
            if (language.texts[i].first != first.texts[i].first) {
                return "key " + std::to_string(i + 1) + " of \"" + language.code + "\" is \"" +
                       language.texts[i].first + "\", but \"" + first.texts[i].first + "\" in \"" +
                       first.code + "\"";
            }
        }
        // Reached only when the shorter list is a prefix of the longer one, so the keys that
        // differ are all at the end.
        if (language.texts.size() != first.texts.size()) {
            return "\"" + language.code + "\" has " + std::to_string(language.texts.size()) +
                   " keys, but \"" + first.code + "\" has " + std::to_string(first.texts.size());
        }
        for (std::size_t i = 0; i < language.texts.size(); ++i) {
            const auto& [key, text] = language.texts[i];
            if (placeholders_of(text) != placeholders_of(reference->texts[i].second)) {
                return "the text of \"" + key + "\" in \"" + language.code +
                       "\" does not have the placeholders of \"" + reference->code + "\"";
            }
        }
    }
    return {};
}

}  // namespace

LocaleTexts::LocaleTexts(std::map<std::string, std::string, std::less<>> texts)
    : texts_(std::move(texts)) {}

// The view points into this object's map, or for a missing key into the caller's own string, so
// both must outlive it. The map's transparent comparison finds the key without building a
// std::string.
std::string_view LocaleTexts::text_of(std::string_view key) const {
    const auto found = texts_.find(key);
    return found == texts_.end() ? key : std::string_view(found->second);
}

std::string LocaleTexts::format_of(std::string_view key, const std::vector<std::string>& args) const {
    std::string result(text_of(key));
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The braces are part of the search, so argument 1 does not touch "{10}". A placeholder
        // with no argument stays in the text as it is.
        result = replace_all(result, "{" + std::to_string(i) + "}", args[i]);
    }
    return result;
}

Result<LocaleTable> LocaleTable::parse(std::string_view json) {
    std::vector<ParsedLanguage> languages;
    try {
        languages = read_languages(parse_document(json));
    } catch (const Fault& fault) {
        return failed(fault.description);
    } catch (const nlohmann::json::exception& error) {
        // Syntax errors arrive here: ordered_json throws the same exception class as json.
        return failed(error.what());
    }
    // Only too few languages can get this far, since read_languages refuses a surplus one.
    if (languages.size() != LANGUAGES.size()) {
        return failed("the document has " + std::to_string(languages.size()) +
                      " languages; expected the six codes tr, en, de, es, it, pt");
    }
    if (std::string inconsistency = check_consistency(languages); !inconsistency.empty()) {
        return failed(std::move(inconsistency));
    }

    LocaleTable table;
    for (ParsedLanguage& language : languages) {
        std::map<std::string, std::string, std::less<>> texts;
        // The pairs are moved out of languages, so this has to follow the consistency check. Key
        // order is lost in the map, and nothing is dropped because duplicates were refused during
        // parsing.
        for (auto& [key, text] : language.texts) texts.emplace(std::move(key), std::move(text));
#if defined(_WIN32)
        // Where Windows differs (the recognition data ships with the program, its own screenshot
        // key), the table holds the Windows text under "KEY@windows": it stands for KEY there.
        for (const auto& [key, text] : texts) {
            constexpr std::string_view suffix = "@windows";
            // Writing to the map inside the loop is allowed, as inserting into a std::map leaves
            // its iterators valid. "shot@windows" overwrites or creates "shot" and also stays
            // under its own name.
            if (key.ends_with(suffix)) texts[key.substr(0, key.size() - suffix.size())] = text;
        }
#endif
        table.languages_.emplace_back(std::move(language.code), LocaleTexts(std::move(texts)));
    }
    return table;
}

LocaleTable LocaleTable::embedded() {
    auto parsed = parse(embedded_locale_document());
    // No texts exist yet to put the Message into words, so its first argument is printed directly.
    if (auto* failure = std::get_if<Message>(&parsed)) {
        std::fprintf(stderr, "valid locale resources: %s\n", failure->args.front().c_str());
        std::abort();
    }
    return std::get<LocaleTable>(std::move(parsed));
}

// The returned reference belongs to this table and must not outlive it.
const LocaleTexts& LocaleTable::texts(std::string_view code) const {
    for (const auto& [language_code, texts] : languages_) {
        if (language_code == code) return texts;
    }
    // Callers pass only the six catalogue codes; anything else is their defect.
    assert(!"interface language outside the catalogue");
    // Ends builds in which NDEBUG removes the assertion, so no path leaves the function without a
    // reference.
    std::abort();
}

}  // namespace glimtra
