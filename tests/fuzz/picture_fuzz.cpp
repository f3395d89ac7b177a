// A clipboard picture's road to the engine: decoding (the first byte picks PNG or BMP), the
// preview, and the prepared variants with their engine pixels.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "main/screen/image_preparation.hpp"
#include "main/screen/preview.hpp"
#include "platform/picture/image_decode.hpp"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// Larger pictures are valid but only slow the search down; their decoding is still checked.
constexpr std::uint64_t MAX_PREVIEW_PIXELS = 1u << 20;
constexpr std::uint64_t MAX_PREPARED_PIXELS = 1u << 14;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const auto format = (data[0] & 1) ? glimtra::ClipboardImageFormat::Bmp : glimtra::ClipboardImageFormat::Png;
    // The engine's largest side, small enough to keep each run short.
    const std::uint32_t max_dimension = 40u + data[0] % 64u;
    const auto decoded = glimtra::decode_clipboard_image(std::span(data + 1, size - 1), format);
    const auto* picture = std::get_if<glimtra::ClipboardImage>(&decoded);
    if (picture == nullptr) return 0;

    const std::uint64_t pixels = std::uint64_t{picture->width} * picture->height;
    require(picture->rgba.empty() || picture->rgba.size() == pixels * 4);
    if (picture->rgba.empty() || pixels == 0 || pixels > MAX_PREVIEW_PIXELS) return 0;

    const glimtra::ScreenImage image{picture->width, picture->height, picture->rgba};
    const glimtra::ScreenImage preview = glimtra::make_preview(image);
    const glimtra::PreviewSize fitted = glimtra::fit_preview_size(image.width, image.height);
    require(preview.width == fitted.width && preview.height == fitted.height);
    require(preview.pixels.size() == std::size_t{preview.width} * preview.height * 4);

    if (pixels > MAX_PREPARED_PIXELS) return 0;
    for (const auto threshold : glimtra::PREPARATION_VARIANTS) {
        const glimtra::ScreenImage prepared = glimtra::prepare_variant(image, max_dimension, threshold);
        require(prepared.pixels.size() == std::size_t{prepared.width} * prepared.height * 4);
        require(std::max(prepared.width, prepared.height) <= std::max(max_dimension, 2 * glimtra::PREP_BORDER + 1));
        require(glimtra::to_engine_pixels(prepared.pixels).size() == prepared.pixels.size());
    }
    return 0;
}
