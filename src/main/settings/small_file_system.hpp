#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "main/failure.hpp"

namespace glimtra {

// A name for a new temporary file beside `target`, with a random part: "NAME.<16 hex digits>.tmp".
// Each system's small_file_*.cpp creates it exclusively.
std::filesystem::path temporary_path_beside(const std::filesystem::path& target);

// A write that failed with the system's error code `error` (errno, or GetLastError on Windows):
// "DiskFull" when the disk or the user's quota is full, else "Failed"; either with the system's
// description.
Message write_failure(int error);

// The file that a save to `path` replaces: `path` itself, or where the links starting there lead.
// Only a regular file or nothing at all may be there; anything else is refused.
Result<std::filesystem::path> save_destination(const std::filesystem::path& path);

// How long a copy of the program waits for another's update of a shared file: a write and its
// flush to disk, on a busy machine.
inline constexpr auto LOCK_PATIENCE = std::chrono::seconds(2);

// Holds the lock file at `path` (made when missing) while alive, shared by the copies of the
// program; holds nothing when it cannot be had within LOCK_PATIENCE or is not a regular file.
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
