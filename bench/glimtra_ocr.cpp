// Reads the text of one picture the way a screen job does.
//
//   glimtra-ocr PICTURE SOURCE-CODE [READINGS]
//
// Prints the text, then "Fallback language: NAME" when another language's engine read it. On
// failure prints the failure key and its arguments and exits with status 1. With READINGS, the
// picture is read that many times by one platform, as by successive screen jobs of the program,
// and the time of each reading goes to stderr.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "tuning_from_environment.hpp"
#include "platform/recognition/tesseract_ocr.hpp"
#include "main/screen/recognition.hpp"

int main(int argc, char** argv) {
    const int readings = argc == 4 ? std::atoi(argv[3]) : 1;
    if (argc < 3 || argc > 4 || readings < 1) {
        std::cerr << "usage: glimtra-ocr PICTURE SOURCE-CODE [READINGS]\n";
        return 2;
    }
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> data(stbi_load(argv[1], &width, &height, &channels, 4), stbi_image_free);
    if (!data) {
        std::cerr << "cannot read " << argv[1] << ": " << stbi_failure_reason() << "\n";
        return 2;
    }
    glimtra::ScreenImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                               {data.get(), data.get() + static_cast<std::size_t>(width) * height * 4}};
    const auto tuning = glimtra::bench::tuning_from_environment();
    if (!tuning) {
        std::cerr << glimtra::bench::BAD_TUNING;
        return 2;
    }
    const glimtra::TesseractPlatform platform(std::nullopt, *tuning);
    glimtra::Result<glimtra::RecognitionResult> result = glimtra::Message{"NoText", {}};
    for (int reading = 0; reading < readings; ++reading) {
        const auto start = std::chrono::steady_clock::now();
        result = glimtra::recognize_text(image, argv[2], platform);
        if (argc == 4) {
            std::cerr << "reading " << reading + 1 << ": "
                      << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()
                      << " ms\n";
        }
    }
    if (const auto* failure = std::get_if<glimtra::Message>(&result)) {
        std::cout << failure->key.name();
        for (const auto& arg : failure->args) std::cout << " " << arg;
        std::cout << "\n";
        return 1;
    }
    const auto& recognized = std::get<glimtra::RecognitionResult>(result);
    std::cout << recognized.text << "\n";
    if (recognized.fallback_language) std::cout << "Fallback language: " << *recognized.fallback_language << "\n";
    return 0;
}
