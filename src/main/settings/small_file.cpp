/*
 * Holds the small-file steps that are the same on every system: naming temporary files, finding
 * the file a save really replaces, updating under a lock and clearing leftovers. An update takes
 * the lock, reads the old content, lets the caller's function make the new text and passes it to
 * replace_file. The names made by temporary_path_beside must keep matching is_temporary_name, or
 * the cleanup would miss them.
 */
#include "main/settings/small_file.hpp"
#include "main/settings/small_file_system.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <system_error>

namespace glimtra {
namespace {

// "NAME.<16 hex digits>.tmp", as create_temporary names them.
bool is_temporary_name(const std::string& name) {
    constexpr std::string_view suffix = ".tmp";
    constexpr std::size_t hex_digits = 16;
    // The 2 stands for the dot before the digits and at least one character of NAME, so the
    // shortest match has 1 + 1 + 16 + 4 = 22 bytes.
    if (name.size() < hex_digits + suffix.size() + 2 || !name.ends_with(suffix)) return false;
    const std::size_t dot = name.size() - suffix.size() - hex_digits - 1;
    if (name[dot] != '.') return false;
    for (std::size_t i = dot + 1; i < dot + 1 + hex_digits; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

std::filesystem::path temporary_path_beside(const std::filesystem::path& target) {
    std::random_device random;
    const std::uint64_t tag = (std::uint64_t{random()} << 32) ^ random();
    std::array<char, 17> hex{};
    std::snprintf(hex.data(), hex.size(), "%016llx", static_cast<unsigned long long>(tag));
    auto path = target;
    // The target's own extension is replaced: "settings.json" becomes "settings.<hex>.tmp".
    // Staying in the same folder lets the later rename work within one file system.
    path.replace_extension(std::string(hex.data()) + ".tmp");
    return path;
}

Result<std::filesystem::path> save_destination(const std::filesystem::path& path) {
    constexpr int MAX_LINKS = 40;  // as many as the system follows
    std::filesystem::path at = path;
    for (int link = 0; link <= MAX_LINKS; ++link) {
        std::error_code error;
        const auto type = std::filesystem::symlink_status(at, error).type();
        // Tested before `error`, because a missing file may set the error code too and is still a
        // valid destination.
        if (type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::regular) return at;
        if (error) return failed(error.message());
        if (type != std::filesystem::file_type::symlink) {
            const std::string found = at == path ? "" : " (it leads to " + at.string() + ")";
            return failed(path.string() + " is not a regular file" + found + "; it is left as it is");
        }
        auto next = std::filesystem::read_symlink(at, error);
        if (error) return failed(error.message());
        // A relative link counts from the folder that holds the link, not from the working
        // directory.
        at = next.is_absolute() ? std::move(next) : at.parent_path() / next;
    }
    return failed(std::make_error_code(std::errc::too_many_symbolic_link_levels).message());
}

Result<> update_small_file(const std::filesystem::path& path, std::size_t max_bytes,
                           const std::function<std::string(std::optional<std::string>)>& change) {
    if (is_foreign_folder(path.parent_path())) {
        return failed("the folder " + path.parent_path().string() + " belongs to another user");
    }
    auto lock_path = path;
    lock_path += ".lock";
    // Lives until replace_file has returned, so reading and writing form one step; otherwise two
    // copies could start from the same content and one change would be lost.
    const FileLock lock(lock_path);
    return replace_file(path, change(read_small_file(path, max_bytes)));
}

void remove_stale_temporaries(const std::filesystem::path& folder) {
    if (is_foreign_folder(folder)) return;
    const auto stale_before = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (!is_temporary_name(entry->path().filename().string())) continue;
        std::error_code ignored;
        // `ignored` is tested last because a failed time query returns the earliest possible time,
        // which would look stale.
        if (entry->is_regular_file(ignored) && entry->last_write_time(ignored) < stale_before && !ignored) {
            std::filesystem::remove(entry->path(), ignored);
        }
    }
}

}  // namespace glimtra
