/*
 * Pairs an atomic flag, for loops that ask, with an eventfd, for loops that sleep in poll.
 */
#include "platform/x11/end_request.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace glimtra {
namespace {

std::atomic<bool> requested{false};

}  // namespace

int end_request_descriptor() {
    static const int descriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return descriptor;
}

void request_end() {
    // Set before the write, so that a loop woken by the descriptor already finds the flag true.
    requested = true;
    if (const int descriptor = end_request_descriptor(); descriptor >= 0) {
        const std::uint64_t one = 1;
        while (write(descriptor, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
}

bool end_requested() { return requested.load(); }

}  // namespace glimtra
