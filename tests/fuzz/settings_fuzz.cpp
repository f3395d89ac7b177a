// Settings reader and writer: any bytes either are refused or give a record that, repaired,
// is written and read back unchanged.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "main/settings/settings.hpp"

namespace {

bool all_finite(const glimtra::Settings& s) {
    return std::isfinite(s.background_opacity) && std::isfinite(s.width) && std::isfinite(s.height);
}

void check_round_trip(const glimtra::Settings& settings) {
    const auto again = glimtra::parse_settings(glimtra::serialize_settings(settings));
    if (!again || !(*again == settings)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = glimtra::parse_settings(text);
    if (!parsed) return 0;
    // Out-of-range numbers are written as null, which is refused on reading; only a repaired
    // record (what the program saves) must survive whatever the file held.
    if (all_finite(*parsed)) check_round_trip(*parsed);
    const glimtra::Settings repaired = glimtra::repair_settings(*parsed);
    if (!all_finite(repaired)) std::abort();
    check_round_trip(repaired);
    return 0;
}
