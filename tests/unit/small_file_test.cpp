#include "main/settings/small_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace {

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(SmallJson, OnlyUnambiguousShallowDocumentsAreRead) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<nlohmann::json> document;
    };
    const Case cases[] = {
        {"object", R"({"a": [1, -2, 3.5, "x", null, true], "b": {"c": {}}})",
         nlohmann::json{{"a", {1, -2, 3.5, "x", nullptr, true}}, {"b", {{"c", nlohmann::json::object()}}}}},
        {"scalar", " 7 ", nlohmann::json(7)},
        {"nesting at the limit", nested_arrays(glimtra::MAX_JSON_DEPTH),
         nlohmann::json::parse(nested_arrays(glimtra::MAX_JSON_DEPTH))},
        {"nesting beyond the limit", nested_arrays(glimtra::MAX_JSON_DEPTH + 1), std::nullopt},
        {"key twice", R"({"a": 1, "a": 1})", std::nullopt},
        {"key twice, nested", R"([{"b": {"a": 1, "a": 2}}])", std::nullopt},
        {"same key in sibling objects", R"([{"a": 1}, {"a": 2}])", nlohmann::json::parse(R"([{"a": 1}, {"a": 2}])")},
        {"trailing text", R"({"a": 1} x)", std::nullopt},
        {"invalid UTF-8 in a string", "\"\xFF\"", std::nullopt},
        {"empty", "", std::nullopt},
        {"unfinished", R"({"a": [1, 2)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(glimtra::parse_small_json(c.text), c.document);
    }
}

TEST(SmallJson, DeepBracketsAreRefusedAtOnce) {
    const std::string brackets(glimtra::MAX_SMALL_FILE_BYTES, '[');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(glimtra::parse_small_json(brackets), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
