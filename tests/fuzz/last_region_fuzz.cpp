// Last-region reader: any bytes either are refused or give a usable region that is written and
// read back unchanged. The small-file JSON reader under it must refuse deep or ambiguous input
// without crashing or growing.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "main/screen/screen_region.hpp"
#include "main/settings/last_region.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto region = glimtra::parse_last_region(text);
    if (!region) return 0;
    if (!glimtra::region_is_usable(*region)) std::abort();
    if (glimtra::parse_last_region(glimtra::serialize_last_region(*region)) != region) std::abort();
    return 0;
}
