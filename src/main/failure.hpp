#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace glimtra {

// What an operation that can fail returns instead of its result: an interface-text key and the
// texts that fill its placeholders. It is shown unchanged on the status line. (Status, of the same
// shape, is what the status line shows, "Ready" and "Done" too; a Failure only ever reports one.)
struct Failure {
    std::string key;
    std::vector<std::string> args;

    friend bool operator==(const Failure&, const Failure&) = default;
};

// The "Failed" status with the system's or a library's own description.
inline Failure failed(std::string description) { return Failure{"Failed", {std::move(description)}}; }

// The result of an operation that has nothing to give back but its success.
struct Done {};

// Every operation whose caller must react to a failure returns this. Each platform interface
// reports its own error record instead (EngineError, ClipboardError, HttpError) and the core turns
// it into a Failure where it calls the interface.
template <class T = Done>
using Result = std::variant<T, Failure>;

template <class T>
bool is_failure(const Result<T>& result) { return std::holds_alternative<Failure>(result); }

}  // namespace glimtra
