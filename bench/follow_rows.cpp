// What a settled change of a large followed region costs: the interface thread's part (the
// preview) and the worker's (the rows' signatures, and where the new rows start).
//
//   bench_follow_rows [WIDTH HEIGHT]      (3400 x 2200 unless given)
//
// The lowest tenth of the region's rows changes colour between the two looks and the rest is a
// plain panel: the worst case for the search, which tries every shift over the unchanged rows.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "main/screen/new_rows.hpp"
#include "main/screen/preview.hpp"

namespace {

double milliseconds_of(auto&& work) {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint32_t width = argc == 3 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 3400;
    const std::uint32_t height = argc == 3 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : 2200;
    glimtra::ScreenImage before{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 40)};
    glimtra::ScreenImage after = before;
    for (std::uint32_t y = height - height / 10; y < height; ++y) {
        std::fill_n(after.pixels.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * width * 4), width * 4,
                    static_cast<std::uint8_t>(60 + y % 100));
    }
    std::vector<std::uint64_t> rows_before, rows_after;
    const double signatures = milliseconds_of([&] {
        rows_before = glimtra::row_signatures(before);
        rows_after = glimtra::row_signatures(after);
    }) / 2;
    std::optional<std::uint32_t> found;
    const double search = milliseconds_of([&] { found = glimtra::first_new_row(rows_before, rows_after); });
    glimtra::ScreenImage preview;
    const double previewing = milliseconds_of([&] { preview = glimtra::make_preview(after); });
    std::cout << width << " x " << height << ": signatures " << signatures << " ms (worker), search " << search
              << " ms (worker), preview " << previewing << " ms (interface thread)"
              << (found ? "" : "; no new rows") << "\n";
}
