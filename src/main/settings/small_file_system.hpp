#pragma once

#include <cstdint>
#include <filesystem>

#include "main/failure.hpp"

namespace glimtra {

// A name for a new temporary file beside `target`, with a random part: "NAME.<16 hex digits>.tmp".
// Each system's small_file_*.cpp creates it exclusively.
std::filesystem::path temporary_path_beside(const std::filesystem::path& target);

// The file that a save to `path` replaces: `path` itself, or where the links starting there lead.
// Only a regular file or nothing at all may be there; anything else is refused.
Result<std::filesystem::path> save_destination(const std::filesystem::path& path);

// Holds the lock file at `path` (made when missing) while alive, shared by the copies of the
// program; holds nothing when it cannot be had within a moment or is not a regular file.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    std::intptr_t handle_ = -1;  // the system's file descriptor or handle
};

}  // namespace glimtra
