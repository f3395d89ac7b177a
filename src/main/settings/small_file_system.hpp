#pragma once

#include <filesystem>

namespace glimtra {

// A name for a new temporary file beside `target`, with a random part: "NAME.<16 hex digits>.tmp".
// Each system's small_file_*.cpp creates it exclusively.
std::filesystem::path temporary_path_beside(const std::filesystem::path& target);

}  // namespace glimtra
