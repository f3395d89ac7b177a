/*
 * Keeps received translations in a bounded, mutex-guarded list in order of use, with an index from
 * key to list position, and puts that store in front of translate(). A single text is looked up
 * first, requested on a miss and stored on success. A list of lines is looked up line by line; the
 * misses are packed into batches, each batch goes through the single-text path, and its reply is
 * split back into lines that are stored one by one. The lock covers only the lookups and stores,
 * not the request between them.
 */
#include "main/translation/translation_cache.hpp"

#include <algorithm>
#include <utility>

#include "main/text/unicode_text.hpp"

namespace glimtra {
namespace {

// Codes are two letters; the separator cannot occur in them.
std::string key_of(std::string_view text, std::string_view source, std::string_view target) {
    // For "en", "de" and "Hi" the key is "en|de\nHi", 8 bytes; the 2 in the reserve is for the two
    // separators. The text comes last, so its own '|' or line breaks cannot blur the parts.
    std::string key;
    key.reserve(source.size() + target.size() + text.size() + 2);
    key.append(source).append(1, '|').append(target).append(1, '\n').append(text);
    return key;
}

// White space at either end is not sent.
std::size_t characters_sent(std::string_view text) { return count_chars(trim_white_space(text)); }

}  // namespace

TranslationCache::TranslationCache(std::size_t max_entries, std::size_t max_bytes)
    : max_entries_(max_entries), max_bytes_(max_bytes) {}

std::optional<std::string> TranslationCache::find(std::string_view text, std::string_view source,
                                                  std::string_view target) {
    const std::string key = key_of(text, source, target);
    const std::lock_guard lock(mutex_);
    const auto found = index_.find(key);
    if (found == index_.end()) return std::nullopt;
    // Splicing relinks the node without copying it, so the iterator and the key view held by the
    // index stay valid.
    entries_.splice(entries_.begin(), entries_, found->second);
    ++hits_;
    return found->second->translation;
}

void TranslationCache::store(std::string_view text, std::string_view source, std::string_view target,
                             std::string translation) {
    std::string key = key_of(text, source, target);
    // Measured before the moves below empty both strings.
    const std::size_t bytes = key.size() + translation.size();
    const std::lock_guard lock(mutex_);
    // An entry over the whole byte budget is turned away here, since evict() would otherwise drop
    // everything else and then the entry itself.
    if (bytes > max_bytes_ || max_entries_ == 0) return;
    if (const auto found = index_.find(key); found != index_.end()) {
        const auto old = found->second;
        bytes_ -= old->key.size() + old->translation.size();
        index_.erase(found);  // before the entry whose key its view points into
        entries_.erase(old);
    }
    entries_.push_front(Entry{std::move(key), std::move(translation)});
    // The view must point into the list's own key, not the local one, which has been moved from.
    // List nodes stay at their address, so it holds until the entry is erased.
    index_.emplace(entries_.front().key, entries_.begin());
    bytes_ += bytes;
    evict();
}

// Needs mutex_ already held by the caller, as store() does; locking again here would deadlock. The
// entry just stored survives, because it fits both limits on its own and sits at the front.
void TranslationCache::evict() {
    while (!entries_.empty() && (entries_.size() > max_entries_ || bytes_ > max_bytes_)) {
        const Entry& oldest = entries_.back();
        bytes_ -= oldest.key.size() + oldest.translation.size();
        // Goes before pop_back(), which destroys the key that both this lookup and the index's
        // view read.
        index_.erase(oldest.key);
        entries_.pop_back();
    }
}

std::size_t TranslationCache::size() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

std::size_t TranslationCache::hits() const {
    const std::lock_guard lock(mutex_);
    return hits_;
}

Result<std::string> translate_cached(std::string_view text, std::string_view source, std::string_view target,
                                     const TranslationService& service, TranslationCache& cache, ServiceUse* use) {
    // Equal codes and blank texts never reach the service; nothing to remember.
    if (source == target || is_blank(text)) return translate(text, source, target, service);
    if (auto known = cache.find(text, source, target)) return std::move(*known);

    ServiceContact contact;
    auto result = translate(text, source, target, service, &contact);
    // Counted whether or not the translation succeeded, because a failed request was still sent.
    if (use != nullptr) {
        if (contact.asked) use->characters += characters_sent(text);
        use->quota_finished = use->quota_finished || contact.quota_finished;
    }
    if (const auto* translation = std::get_if<std::string>(&result)) cache.store(text, source, target, *translation);
    return result;
}

TranslatedLines translate_lines(const std::vector<std::string>& lines, std::string_view source,
                                std::string_view target, const TranslationService& service,
                                TranslationCache& cache, ServiceUse* use) {
    TranslatedLines out;
    // Every line keeps its place; a batch fills the places of its lines once it is answered.
    std::vector<std::optional<std::string>> known(lines.size());
    std::vector<std::vector<std::size_t>> batches;
    std::size_t batch_bytes = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (source == target) {
            known[i] = lines[i];
            continue;
        }
        if ((known[i] = cache.find(lines[i], source, target))) continue;
        // Counted with one line break each: a batch's text is one byte shorter than its count.
        const std::size_t bytes = lines[i].size() + 1;
        // The extra 1 offsets the line break counted for the last line. Lines of 239 and 240 bytes
        // count 240 + 241 = 481 and share a batch, whose text is exactly 480 bytes. A line too
        // long for any batch gets one to itself, and translate() cuts it into chunks.
        if (batches.empty() || batch_bytes + bytes > MAX_CHUNK_BYTES + 1) {
            batches.emplace_back();
            batch_bytes = 0;
        }
        batch_bytes += bytes;
        batches.back().push_back(i);
    }

    // A batch answered with as many lines as it sent, in place of its first line, as one entry.
    std::vector<std::optional<TranslatedLine>> joined(lines.size());
    // Marks the lines absorbed into a joined entry, so that the final loop does not list them
    // again.
    std::vector<bool> in_joined(lines.size(), false);
    for (const auto& batch : batches) {
        std::string text;
        for (const std::size_t i : batch) text += (text.empty() ? "" : "\n") + lines[i];
        // After the first failure no further request is made; the remaining batches are returned
        // as originals with an empty translation.
        if (out.failure) {
            joined[batch.front()] = TranslatedLine{text, ""};
            for (const std::size_t i : batch) in_joined[i] = true;
            continue;
        }
        auto result = translate_cached(text, source, target, service, cache, use);
        if (auto* failure = std::get_if<Message>(&result)) {
            out.failure = std::move(*failure);
            joined[batch.front()] = TranslatedLine{text, ""};
            for (const std::size_t i : batch) in_joined[i] = true;
            continue;
        }
        const std::string& translation = std::get<std::string>(result);
        const std::vector<std::string_view> parts = non_blank_lines(translation);
        // Parts are matched to lines by position, which is only possible when the counts agree.
        // Each line is also stored under its own key, so it can be found later in a different
        // batch.
        if (batch.size() > 1 && parts.size() == batch.size()) {
            for (std::size_t k = 0; k < batch.size(); ++k) {
                known[batch[k]] = std::string(parts[k]);
                cache.store(lines[batch[k]], source, target, std::string(parts[k]));
            }
        } else if (batch.size() == 1) {
            known[batch.front()] = translation;
        } else {
            // With three lines sent and two returned, no pairing is known, so the whole batch
            // becomes one entry.
            joined[batch.front()] = TranslatedLine{text, translation};
            for (const std::size_t i : batch) in_joined[i] = true;
        }
    }

    // If A and C went out together, B was cached and the reply could not be split, the result is
    // "A\nC" followed by B.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (joined[i]) {
            out.lines.push_back(std::move(*joined[i]));
        } else if (!in_joined[i]) {
            out.lines.push_back(TranslatedLine{lines[i], known[i].value_or("")});
        }
    }
    return out;
}

}  // namespace glimtra
