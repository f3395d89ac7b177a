#pragma once

#include <filesystem>

#include "main/app/window_shell.hpp"
#include "main/failure.hpp"

namespace glimtra {

// Writes the window's screenshot as PNG or BMP, chosen by the extension ("png" or "bmp"); fails
// for any other extension or when the file cannot be written.
Result<> write_screenshot(const std::filesystem::path& path, const Screenshot& screenshot);

// The marker beside a written screenshot: "UI_FRAME_OK v" and the version, one line feed.
void write_smoke_marker(const std::filesystem::path& screenshot_path);

}  // namespace glimtra
