#pragma once

#include <string>
#include <variant>
#include <vector>

namespace glimtra {

// What an operation that can fail returns instead of its result: an interface-text key and the
// texts that fill its placeholders. It is shown unchanged on the status line.
struct Failure {
    std::string key;
    std::vector<std::string> args;

    friend bool operator==(const Failure&, const Failure&) = default;
};

template <class T>
using Result = std::variant<T, Failure>;

template <class T>
bool is_failure(const Result<T>& result) { return std::holds_alternative<Failure>(result); }

}  // namespace glimtra
