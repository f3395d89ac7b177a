#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "main/failure.hpp"

namespace glimtra {

// The files the program keeps for itself (settings, last region and the like) are a few hundred
// bytes a few levels deep. Whatever sits at their paths is read through here, so that a FIFO, a
// device, a huge file or a deeply nested document counts as unusable at once instead of hanging,
// flooding or freezing the program.
inline constexpr std::size_t MAX_SMALL_FILE_BYTES = 1024 * 1024;

// The whole content of a regular file (a link to one counts) of at most `max_bytes`; nullopt when
// it is missing, unreadable, larger, or anything but a regular file, or when its folder belongs
// to another user (who could have put anything there). Opening never blocks.
std::optional<std::string> read_small_file(const std::filesystem::path& path,
                                           std::size_t max_bytes = MAX_SMALL_FILE_BYTES);

// Writes `text` to a new temporary file ("NAME.<16 hex digits>.tmp") beside `target` and durably
// renames it onto `target`, so that an interrupted write never leaves a half-written file. When
// `target` is a link to a regular file or to nothing yet, the file it points to is replaced and the
// link stays. Anything else at the end of the link, or at `target` itself (a FIFO, a device, a
// folder), is left as it is and nothing is written. A failure is "DiskFull" (see write_failure in
// small_file_system.hpp) or "Failed" with the system's description or with what was found there;
// a folder of another user's is one.
Result<> replace_file(const std::filesystem::path& target, std::string_view text);

// Replaces `path` with what `change` makes of its content (as read_small_file reads it with
// `max_bytes`: nullopt when missing or unusable). Copies of the program that update the same file
// this way meanwhile wait their turn on the lock file "NAME.lock" beside it, for a moment at most:
// a lock not had by then does not stop the update.
Result<> update_small_file(const std::filesystem::path& path, std::size_t max_bytes,
                           const std::function<std::string(std::optional<std::string>)>& change);

// Whether `folder` exists and belongs to a user other than the one the program runs as.
bool is_foreign_folder(const std::filesystem::path& folder);

// Creates `folder` (readable by its user only) and its missing parents; a failure is "DiskFull" or
// "Failed" with the system's description, also when the folder exists but belongs to another user.
Result<> create_private_folder(const std::filesystem::path& folder);

// Removes the temporary files that replace_file leaves in `folder` when it is killed mid-write,
// those older than a minute (a younger one may belong to a save in progress in another copy of
// the program).
void remove_stale_temporaries(const std::filesystem::path& folder);

}  // namespace glimtra
