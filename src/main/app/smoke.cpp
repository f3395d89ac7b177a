/*
 * Turns a frame the window has rendered into a picture file, and puts beside it a small text file
 * carrying the program version. The two functions share no state: the picture writer reports
 * failure through its Result, while the marker writer reports nothing back.
 */
#include "main/app/smoke.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "main/app/version.hpp"
#include "main/screen/screen_image.hpp"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace glimtra {

Result<> write_screenshot(const std::filesystem::path& path, const Screenshot& screenshot) {
    const std::string extension = path.extension().string();
    // stb takes the buffer without its length and reads width * height * 4 bytes, so the size has
    // to be checked before the call.
    if (screenshot.width == 0 || screenshot.height == 0 ||
        !holds_pixels(screenshot.rgba.size(), screenshot.width, screenshot.height)) {
        return failed("the window gave no screenshot");
    }
    const int width = static_cast<int>(screenshot.width);
    const int height = static_cast<int>(screenshot.height);
    const std::string file = path.string();
    int written = 0;
    // Cleared so that a nonzero value after a failed write does not stem from an earlier call.
    errno = 0;
    if (extension == ".png") {
        written = stbi_write_png(file.c_str(), width, height, 4, screenshot.rgba.data(), width * 4);
    } else if (extension == ".bmp") {
        written = stbi_write_bmp(file.c_str(), width, height, 4, screenshot.rgba.data());
    } else {
        return failed("a screenshot is written as .png or .bmp, not as " + file);
    }
    if (written == 0) {
        // Copied first, because building the message may itself change errno.
        const int error = errno;
        return failed("could not write the screenshot to " + file + (error != 0 ? ": " + std::string(std::strerror(error)) : ""));
    }
    return Done{};
}

void write_smoke_marker(const std::filesystem::path& screenshot_path) {
    auto marker = screenshot_path;
    // "shot.png" gives "shot.txt" in the same folder.
    marker.replace_extension("txt");
    std::ofstream out(marker, std::ios::binary | std::ios::trunc);
    out << "UI_FRAME_OK v" << VERSION << '\n';
}

}  // namespace glimtra
