#include "main/text/locale.hpp"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <nlohmann/json.hpp>

#include "main/text/catalogue.hpp"
#include "main/text/unicode_text.hpp"

namespace glimtra {

namespace {

constexpr std::string_view REFERENCE_CODE = "en";

// Every "{n}" in the text, sorted, duplicates kept.
std::vector<std::string> placeholders_of(std::string_view text) {
    std::vector<std::string> found;
    for (std::size_t open = text.find('{'); open != std::string_view::npos;
         open = text.find('{', open + 1)) {
        std::size_t close = open + 1;
        while (close < text.size() && text[close] >= '0' && text[close] <= '9') ++close;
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

// Reads the document's exact shape: { code: { key: "text", ... }, ... }.
class LocaleReader : public nlohmann::json_sax<nlohmann::json> {
public:
    std::vector<ParsedLanguage> languages;
    std::string error;

    bool null() override { return unexpected("null"); }
    bool boolean(bool) override { return unexpected("a boolean"); }
    bool number_integer(number_integer_t) override { return unexpected("a number"); }
    bool number_unsigned(number_unsigned_t) override { return unexpected("a number"); }
    bool number_float(number_float_t, const string_t&) override { return unexpected("a number"); }
    bool binary(binary_t&) override { return unexpected("binary data"); }
    bool start_array(std::size_t) override { return unexpected("an array"); }
    bool end_array() override { return unexpected("an array"); }

    bool string(string_t& value) override {
        if (depth_ != 2) return unexpected("a string");
        languages.back().texts.back().second = std::move(value);
        return true;
    }

    bool start_object(std::size_t) override {
        if (depth_ == 2) return unexpected("an object");
        if (depth_ == 1) {
            languages.push_back({std::move(pending_code_), {}});
        }
        ++depth_;
        return true;
    }

    bool end_object() override {
        --depth_;
        return true;
    }

    bool key(string_t& name) override {
        if (depth_ == 1) {
            const std::size_t index = languages.size();
            if (index >= LANGUAGES.size() || name != LANGUAGES[index].code) {
                return fail("unexpected language \"" + name + "\" at position " +
                            std::to_string(index + 1) + "; expected " + expected_codes());
            }
            pending_code_ = std::move(name);
            return true;
        }
        auto& texts = languages.back().texts;
        const bool duplicate = std::any_of(texts.begin(), texts.end(),
                                           [&](const auto& entry) { return entry.first == name; });
        if (duplicate) {
            return fail("duplicate key \"" + name + "\" in \"" + languages.back().code + "\"");
        }
        texts.emplace_back(std::move(name), std::string());
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        if (error.empty()) error = ex.what();
        return false;
    }

private:
    int depth_ = 0;
    std::string pending_code_;

    static std::string expected_codes() {
        std::string list;
        for (const Language& language : LANGUAGES) {
            if (!list.empty()) list += ", ";
            list += '"';
            list += language.code;
            list += '"';
        }
        return list;
    }

    bool unexpected(const char* what) {
        if (depth_ == 0) return fail(std::string("the document is ") + what + ", not an object");
        if (depth_ == 1) {
            return fail("the value of \"" + pending_code_ + "\" is " + what + ", not an object");
        }
        return fail("the text of \"" + languages.back().texts.back().first + "\" in \"" +
                    languages.back().code + "\" is " + what + ", not a string");
    }

    bool fail(std::string description) {
        error = std::move(description);
        return false;
    }
};

// Same keys in the same order as the first language, and the placeholders of the reference one.
std::string check_consistency(const std::vector<ParsedLanguage>& languages) {
    const ParsedLanguage& first = languages.front();
    const auto reference = std::find_if(languages.begin(), languages.end(), [](const auto& language) {
        return language.code == REFERENCE_CODE;
    });
    for (const ParsedLanguage& language : languages) {
        const std::size_t common = std::min(language.texts.size(), first.texts.size());
        for (std::size_t i = 0; i < common; ++i) {
            if (language.texts[i].first != first.texts[i].first) {
                return "key " + std::to_string(i + 1) + " of \"" + language.code + "\" is \"" +
                       language.texts[i].first + "\", but \"" + first.texts[i].first + "\" in \"" +
                       first.code + "\"";
            }
        }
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

std::string_view LocaleTexts::text_of(std::string_view key) const {
    const auto found = texts_.find(key);
    return found == texts_.end() ? key : std::string_view(found->second);
}

std::string LocaleTexts::format_of(std::string_view key, const std::vector<std::string>& args) const {
    std::string result(text_of(key));
    for (std::size_t i = 0; i < args.size(); ++i) {
        result = replace_all(result, "{" + std::to_string(i) + "}", args[i]);
    }
    return result;
}

Result<LocaleTable> LocaleTable::parse(std::string_view json) {
    LocaleReader reader;
    const bool parsed = nlohmann::json::sax_parse(json.begin(), json.end(), &reader,
                                                  nlohmann::json::input_format_t::json, true);
    if (!parsed) return failed(reader.error.empty() ? std::string("invalid JSON") : reader.error);
    if (reader.languages.size() != LANGUAGES.size()) {
        return failed("the document has " + std::to_string(reader.languages.size()) +
                      " languages; expected the six codes tr, en, de, es, it, pt");
    }
    if (std::string inconsistency = check_consistency(reader.languages); !inconsistency.empty()) {
        return failed(std::move(inconsistency));
    }

    LocaleTable table;
    for (ParsedLanguage& language : reader.languages) {
        std::map<std::string, std::string, std::less<>> texts;
        for (auto& [key, text] : language.texts) texts.emplace(std::move(key), std::move(text));
        table.languages_.emplace_back(std::move(language.code), LocaleTexts(std::move(texts)));
    }
    return table;
}

LocaleTable LocaleTable::embedded() {
    auto parsed = parse(embedded_locale_document());
    if (auto* failure = std::get_if<Message>(&parsed)) {
        std::fprintf(stderr, "valid locale resources: %s\n", failure->args.front().c_str());
        std::abort();
    }
    return std::get<LocaleTable>(std::move(parsed));
}

const LocaleTexts& LocaleTable::texts(std::string_view code) const {
    for (const auto& [language_code, texts] : languages_) {
        if (language_code == code) return texts;
    }
    // Callers pass only the six catalogue codes; anything else is their defect.
    assert(!"interface language outside the catalogue");
    std::abort();
}

}  // namespace glimtra
