#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "main/failure.hpp"
#include "main/text/text_key.hpp"

namespace glimtra {

// The interface texts of one language, by key.
class LocaleTexts {
public:
    LocaleTexts() = default;
    explicit LocaleTexts(std::map<std::string, std::string, std::less<>> texts);

    // The stored text, or the key itself when this language lacks it.
    std::string_view text(TextKey key) const { return text_of(key.name()); }
    // text(key) with "{0}", "{1}", ... replaced in turn by the arguments.
    std::string format(TextKey key, const std::vector<std::string>& args) const {
        return format_of(key.name(), args);
    }
    std::string format(const Message& message) const { return format(message.key, message.args); }

    // The same for a key of any name, as a table read from another document holds.
    std::string_view text_of(std::string_view key) const;
    std::string format_of(std::string_view key, const std::vector<std::string>& args) const;

    const std::map<std::string, std::string, std::less<>>& entries() const { return texts_; }

private:
    std::map<std::string, std::string, std::less<>> texts_;
};

// Interface texts by interface-language code; holds exactly the six catalogue codes.
class LocaleTable {
public:
    // Parses a document of the embedded form; "Failed" with the parser's description.
    static Result<LocaleTable> parse(std::string_view json);
    // The table compiled into the program. Stops the program if it does not parse.
    static LocaleTable embedded();

    // `code` must be one of the six catalogue codes.
    const LocaleTexts& texts(std::string_view code) const;
    const std::vector<std::pair<std::string, LocaleTexts>>& languages() const { return languages_; }

private:
    std::vector<std::pair<std::string, LocaleTexts>> languages_;  // document order
};

// The embedded interface-text document.
std::string_view embedded_locale_document();

}  // namespace glimtra
