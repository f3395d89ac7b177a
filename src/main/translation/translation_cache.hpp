#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "main/failure.hpp"
#include "main/translation/translation.hpp"

namespace glimtra {

// What translating cost at the service.
struct ServiceUse {
    std::size_t characters = 0;   // characters of the texts sent
    bool quota_finished = false;  // a reply said that the day's quota is used up
};

// Translations already received, by text and language pair, kept while the program runs and never
// written anywhere. Bounded: the least recently used go first. Any thread.
class TranslationCache {
public:
    static constexpr std::size_t DEFAULT_MAX_ENTRIES = 2000;
    static constexpr std::size_t DEFAULT_MAX_BYTES = 4u << 20;

    explicit TranslationCache(std::size_t max_entries = DEFAULT_MAX_ENTRIES,
                              std::size_t max_bytes = DEFAULT_MAX_BYTES);

    std::optional<std::string> find(std::string_view text, std::string_view source, std::string_view target);
    void store(std::string_view text, std::string_view source, std::string_view target, std::string translation);

    std::size_t size() const;
    std::size_t hits() const;  // requests saved so far

private:
    struct Entry {
        std::string key;
        std::string translation;
    };
    void evict();

    mutable std::mutex mutex_;
    std::size_t max_entries_;
    std::size_t max_bytes_;
    std::size_t bytes_ = 0;
    std::size_t hits_ = 0;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;  // views into the keys
};

// translate() with the cache in front: a text translated before between the same two languages
// is answered from memory, without a request. Successful translations are remembered. `use`, when
// given, receives what the call cost at the service.
Result<std::string> translate_cached(std::string_view text, std::string_view source, std::string_view target,
                                     const TranslationService& service, TranslationCache& cache,
                                     ServiceUse* use = nullptr);

struct TranslatedLine {
    std::string original;
    std::string translation;  // empty when it could not be translated
};

struct TranslatedLines {
    std::vector<TranslatedLine> lines;  // one per line, or one for a batch whose reply lost its line breaks
    std::optional<Message> failure;     // the lines from the failed request on are untranslated
};

// Lines of a chat, each translated: those known from memory without a request, the others joined
// by line breaks into as few requests as fit, and the replies split again at their line breaks.
TranslatedLines translate_lines(const std::vector<std::string>& lines, std::string_view source,
                                std::string_view target, const TranslationService& service,
                                TranslationCache& cache, ServiceUse* use = nullptr);

}  // namespace glimtra
