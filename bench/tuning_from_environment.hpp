// The reader's tuning for a bench run: the shipped numbers with the changes named in
// GLIMTRA_READER_TUNING, e.g. GLIMTRA_READER_TUNING="confidence_gate=80,line_edge=50".
#pragma once

#include <cstdlib>
#include <optional>

#include "platform/recognition/reading_recipe.hpp"

namespace glimtra::bench {

// Nothing when the variable names an unknown number or gives a value that is no number.
inline std::optional<recipe::ReaderTuning> tuning_from_environment() {
    recipe::ReaderTuning tuning;
    const char* changes = std::getenv("GLIMTRA_READER_TUNING");
    if (changes != nullptr && !recipe::set_tuning(tuning, changes)) return std::nullopt;
    return tuning;
}

inline constexpr const char* BAD_TUNING = "GLIMTRA_READER_TUNING: an unknown name or a value that is no number\n";

}  // namespace glimtra::bench
