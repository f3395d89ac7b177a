// Reads the text of one picture the way a screen job does.
//
//   glimtra-ocr PICTURE SOURCE-CODE
//
// Prints the text, then "Fallback language: NAME" when another language's engine read it. On
// failure prints the failure key and its arguments and exits with status 1.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <iostream>
#include <memory>
#include <string>

#include "platform/tesseract_ocr.hpp"
#include "main/screen/recognition.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: glimtra-ocr PICTURE SOURCE-CODE\n";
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
    const glimtra::TesseractPlatform platform;
    const auto result = glimtra::recognize_text(image, argv[2], platform);
    if (const auto* failure = std::get_if<glimtra::Failure>(&result)) {
        std::cout << failure->key;
        for (const auto& arg : failure->args) std::cout << " " << arg;
        std::cout << "\n";
        return 1;
    }
    const auto& recognized = std::get<glimtra::RecognitionResult>(result);
    std::cout << recognized.text << "\n";
    if (recognized.fallback_language) std::cout << "Fallback language: " << *recognized.fallback_language << "\n";
    return 0;
}
