#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "main/screen/screen_image.hpp"

namespace glimtra {

inline constexpr std::uint32_t PREP_BORDER = 24;
inline constexpr std::uint32_t PREP_MAX_SIDE = 1950;
inline constexpr float PREP_MAX_SCALE = 3.0f;

// Optional thresholds of the prepared pictures, tried in this order.
inline constexpr std::array<std::optional<std::uint8_t>, 4> PREPARATION_VARIANTS{
    std::nullopt, std::uint8_t{160}, std::uint8_t{190}, std::uint8_t{215}};

// RGBA composited over white into opaque BGRA; same length as the input.
std::vector<std::uint8_t> to_engine_pixels(const std::vector<std::uint8_t>& rgba);

// Scaled (Catmull-Rom), optionally thresholded, bordered copy for another recognition pass.
// A picture whose buffer is shorter than width * height * 4 is taken as fully transparent.
ScreenImage prepare_variant(const ScreenImage& image, std::uint32_t max_dimension,
                            std::optional<std::uint8_t> threshold);

// Plausibility of recognized text: +10 a word of two letters or more, -40 a letter-digit-letter run.
std::int64_t score_text(std::string_view text);

}  // namespace glimtra
