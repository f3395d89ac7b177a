#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "main/text/text_key.hpp"

namespace glimtra {

// What the status line shows ("Ready", "Done", a failure), and what an operation that can fail
// returns instead of its result, shown unchanged: an interface-text key and the texts that fill
// its placeholders.
struct Message {
    TextKey key;
    std::vector<std::string> args;

    friend bool operator==(const Message&, const Message&) = default;
};

// The "Failed" message with the system's or a library's own description.
inline Message failed(std::string description) { return Message{"Failed", {std::move(description)}}; }

// The result of an operation that has nothing to give back but its success.
struct Done {};

// Every operation of the program whose caller must react to a failure returns this.
template <class T = Done>
using Result = std::variant<T, Message>;

// How a platform service (clipboard, recognizer, HTTP client, screen capture) says it failed: in
// the words of the system or library, with what kind of failure it was where a caller tells kinds
// apart. The program turns it into a Message where it calls the service.
struct PlatformError {
    enum class Kind {
        Other,
        ContentNotAvailable,  // the clipboard holds nothing in a form we read
        Setup,                // the service could not be set up
        Send,                 // a request got no reply: name resolution, connection
        Body,                 // a reply's body could not be read
        TooLarge,             // more than the service can take at once
        TimedOut,             // a request or its reply took longer than allowed
        Tls,                  // the secure connection failed: certificate, handshake
    };
    Kind kind = Kind::Other;
    std::string detail;  // may be empty
    long status = 0;     // for Body, TimedOut: the HTTP status of a reply whose body failed

    friend bool operator==(const PlatformError&, const PlatformError&) = default;
};

// Every platform operation whose caller must react to a failure returns this.
template <class T = Done>
using PlatformResult = std::variant<T, PlatformError>;

template <class T>
bool is_failure(const Result<T>& result) { return std::holds_alternative<Message>(result); }

template <class T>
bool is_failure(const PlatformResult<T>& result) { return std::holds_alternative<PlatformError>(result); }

}  // namespace glimtra
