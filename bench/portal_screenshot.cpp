// Time and CPU of screenshots through the desktop's Screenshot portal, as the capture on Wayland
// takes them: run inside the Wayland session (tests/wayland/session.sh).
//   portal-screenshot-bench [COUNT]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include "platform/wayland/portal_screenshot.hpp"

namespace {
// Adds user and system time, each in seconds plus microseconds, so 1 s and 250000 µs give 1.25.
// RUSAGE_SELF covers all threads of this process but no other process, so work the desktop does
// for a screenshot shows up in the wall time only.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10;
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = cpu_seconds();
    for (int i = 0; i < count; ++i) {
        const auto shot = glimtra::take_portal_screenshot(std::chrono::seconds(10));
        // The first failed shot ends the run with exit code 1, before any average is printed, so
        // printed averages always cover the full count.
        if (const auto* error = std::get_if<glimtra::PlatformError>(&shot)) {
            std::fprintf(stderr, "shot %d: %s\n", i, error->detail.c_str());
            return 1;
        }
        const auto& picture = std::get<glimtra::ScreenImage>(shot);
        if (i == 0) std::printf("picture %ux%u\n", picture.width, picture.height);
    }
    // Wall time is taken before the printing below.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d shots: %.3f s each, this process %.3f CPU s each\n", count, wall / count,
                (cpu_seconds() - cpu_start) / count);
    return 0;
}
