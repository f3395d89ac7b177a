/*
 * Turns a screen rectangle into a small JSON file and back. Reading takes a strict parse, a range
 * check of each number and a test for the smallest usable size, and a failure at any of them
 * yields no region. Writing creates the folder first, then replaces the file, and hands a failure
 * of either step to the caller.
 */
#include "main/settings/last_region.hpp"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "main/json/strict_json.hpp"
#include "main/settings/settings.hpp"
#include "main/settings/small_file.hpp"

namespace glimtra {
namespace {

using nlohmann::json;

// Reads a member as Integer without ever wrapping it. A missing member, a fraction, text or a
// number outside Integer's range gives nullopt.
template <typename Integer>
std::optional<Integer> whole_number(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) return std::nullopt;
    // The JSON library stores signed and unsigned integers apart, so each is compared in its own
    // 64-bit type before narrowing. A width of 4294967296 is refused here; a bare cast to 32 bits
    // would make it 0.
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<Integer>::max())) return std::nullopt;
        return static_cast<Integer>(value);
    }
    const auto value = found->get<std::int64_t>();
    // For an unsigned Integer the lower bound is 0, so a width of -1 fails, while -1920 is a valid
    // Left.
    if (value < static_cast<std::int64_t>(std::numeric_limits<Integer>::min()) ||
        value > static_cast<std::int64_t>(std::numeric_limits<Integer>::max())) {
        return std::nullopt;
    }
    return static_cast<Integer>(value);
}

}  // namespace

std::filesystem::path last_region_path() {
    return settings_paths().primary.parent_path() / LAST_REGION_FILE_NAME;
}

std::optional<ScreenRegion> parse_last_region(std::string_view text) {
    const auto parsed = parse_strict_json(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const json& document = *parsed;
    const auto x = whole_number<std::int32_t>(document, "Left");
    const auto y = whole_number<std::int32_t>(document, "Top");
    const auto width = whole_number<std::uint32_t>(document, "Width");
    const auto height = whole_number<std::uint32_t>(document, "Height");
    // This tests whether the numbers are there, not their values, so a Left or Top of 0 is
    // accepted.
    if (!x || !y || !width || !height) return std::nullopt;
    const ScreenRegion region{*x, *y, *width, *height};
    if (!region_is_usable(region)) return std::nullopt;
    return region;
}

std::string serialize_last_region(const ScreenRegion& region) {
    nlohmann::ordered_json document;
    document["Left"] = region.x;
    document["Top"] = region.y;
    document["Width"] = region.width;
    document["Height"] = region.height;
    return document.dump() + "\n";
}

std::optional<ScreenRegion> load_last_region() {
    const auto text = read_small_file(last_region_path());
    if (!text) return std::nullopt;
    return parse_last_region(*text);
}

Result<> save_last_region(const ScreenRegion& region) {
    const auto path = last_region_path();
    if (auto created = create_private_folder(path.parent_path()); is_failure(created)) return created;
    return replace_file(path, serialize_last_region(region));
}

}  // namespace glimtra
