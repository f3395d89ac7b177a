// Times what a paste does on the interface thread for a 3840 x 2160 screenshot: decoding the
// clipboard PNG and making the preview. Not a test; run it by hand on a Release build.
//   bench_paste_decode [PNG-TO-WRITE]   also writes the picture, for the window latency benchmark
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <variant>
#include <vector>

#include "platform/picture/image_decode.hpp"
#include "main/screen/preview.hpp"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    constexpr int WIDTH = 3840, HEIGHT = 2160, RUNS = 10;
    // Something like a desktop: flat panels, gradients and a little noise.
    std::vector<std::uint8_t> rgba(std::size_t{WIDTH} * HEIGHT * 4);
    std::uint32_t seed = 1;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            seed = seed * 1664525u + 1013904223u;
            std::uint8_t* p = &rgba[(std::size_t{static_cast<std::size_t>(y)} * WIDTH + x) * 4];
            p[0] = static_cast<std::uint8_t>((x / 64 % 2) ? 230 : x * 255 / WIDTH);
            p[1] = static_cast<std::uint8_t>(y * 255 / HEIGHT);
            p[2] = static_cast<std::uint8_t>((seed >> 24) % 16 + 40);
            p[3] = 255;
        }
    }
    std::vector<std::uint8_t> png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::uint8_t*>(data);
            auto* out = static_cast<std::vector<std::uint8_t>*>(context);
            out->insert(out->end(), bytes, bytes + size);
        },
        &png, WIDTH, HEIGHT, 4, rgba.data(), WIDTH * 4);
    std::printf("PNG of %dx%d: %zu bytes\n", WIDTH, HEIGHT, png.size());
    if (argc > 1) {
        std::ofstream(argv[1], std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    double decode_best = 1e9, preview_best = 1e9;
    for (int run = 0; run < RUNS; ++run) {
        auto start = Clock::now();
        auto decoded = glimtra::decode_clipboard_image(png, glimtra::ClipboardImageFormat::Png);
        decode_best = std::min(decode_best, ms_since(start));
        if (!std::holds_alternative<glimtra::ClipboardImage>(decoded)) return 1;
        auto& image = std::get<glimtra::ClipboardImage>(decoded);
        glimtra::ScreenImage screen{image.width, image.height, std::move(image.rgba)};

        start = Clock::now();
        const glimtra::ScreenImage preview = glimtra::make_preview(screen);
        preview_best = std::min(preview_best, ms_since(start));
        if (preview.width != 569 || preview.height != 320) return 1;
    }
    std::printf("decode  best of %d: %.1f ms\npreview best of %d: %.1f ms (569x320)\n", RUNS,
                decode_best, RUNS, preview_best);
    return 0;
}
