/*
 * Checks which JSON texts the strict reader accepts and which message key a failed write's system
 * error code becomes. The reader's cases sit in one table where an empty optional means refusal,
 * so a refused text differs from a document that holds null. Depth and size come from the headers'
 * constants, so the cases follow a changed limit.
 */
#include "main/json/strict_json.hpp"
#include "main/settings/small_file.hpp"
#include "main/settings/small_file_system.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

namespace {

// Depth 2 gives "[[]]", so the outermost array counts as level one.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(StrictJson, OnlyUnambiguousShallowDocumentsAreRead) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<nlohmann::json> document;
    };
    // A repeated key is refused even when both values agree, and only within one object: siblings
    // may share a key.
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
        EXPECT_EQ(glimtra::parse_strict_json(c.text), c.document);
    }
}

TEST(StrictJson, DeepBracketsAreRefusedAtOnce) {
    // Each byte opens another level, so the depth limit has to stop the reader long before the end
    // of the text.
    const std::string brackets(glimtra::MAX_SMALL_FILE_BYTES, '[');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(glimtra::parse_strict_json(brackets), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// A full disk or quota is told by the system's error code, whatever language its description is in.
TEST(SmallFile, AFullDiskIsToldByTheErrorCode) {
#if defined(_WIN32)
    const int full[] = {112, 39};  // ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL
    const int other = 5;           // ERROR_ACCESS_DENIED
#else
    const int full[] = {ENOSPC, EDQUOT};
    const int other = EACCES;
#endif
    for (const int code : full) EXPECT_EQ(glimtra::write_failure(code).key.name(), "DiskFull") << code;
    EXPECT_EQ(glimtra::write_failure(other).key.name(), "Failed");
    // The wording depends on the system's language, so only its presence is checked.
    EXPECT_FALSE(glimtra::write_failure(other).args.front().empty());
}

}  // namespace
