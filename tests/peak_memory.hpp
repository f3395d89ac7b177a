#pragma once
// Peak resident memory of the test process so far, in bytes.
#include <sys/resource.h>

#include <cstdint>

inline std::uint64_t peak_memory() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}
