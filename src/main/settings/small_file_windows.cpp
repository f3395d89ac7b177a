// The small files on Windows: wide paths throughout, so that a user name outside the ANSI code
// page works; the replacement is a rename with write-through.

#include "main/settings/small_file.hpp"
#include "main/settings/small_file_system.hpp"

#include <windows.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <system_error>

namespace glimtra {
namespace {

std::string os_error(DWORD error) {
    return std::error_code(static_cast<int>(error), std::system_category()).message();
}

// Owns one file handle and closes it on every return path. Copying is forbidden because two owners
// would close the same handle twice.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid()) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not as null; close() sets the same
    // value, so the destructor does not close again.
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    // Closes now; false when closing failed.
    bool close() { return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0; }

private:
    HANDLE handle_;
};

bool write_all(HANDLE file, std::string_view data) {
    while (!data.empty()) {
        // WriteFile takes a 32-bit count, so longer data goes out in pieces of at most 1 GiB: 3
        // GiB take at least three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, data.data(), chunk, &written, nullptr)) return false;
        data.remove_prefix(written);
    }
    return true;
}

}  // namespace

// The shared signature uses int, so callers cast their GetLastError value to it and it is turned
// back into a DWORD here.
Message write_failure(int error) {
    const auto code = static_cast<DWORD>(error);
    if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL) return Message{"DiskFull", {os_error(code)}};
    return failed(os_error(code));
}

FileLock::FileLock(const std::filesystem::path& path) {
    constexpr DWORD PAUSE_MS = 10;
    const auto deadline = std::chrono::steady_clock::now() + LOCK_PATIENCE;
    // Every copy may open the lock file at the same time, as the sharing flags allow; only the
    // byte lock below keeps them apart. FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead
    // of its target, so that the attribute check can refuse it.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const bool regular = GetFileType(file) == FILE_TYPE_DISK &&
                         GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof(tag)) &&
                         (tag.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
    // Anything but a plain disk file skips the loop and is closed below, leaving handle_ at -1.
    while (regular) {
        OVERLAPPED whole{};
        // Locks a single byte at offset 0, given by the zeroed OVERLAPPED. All copies lock the
        // same byte, and the range may lie past the end, so an empty file will do.
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
            handle_ = reinterpret_cast<std::intptr_t>(file);
            return;
        }
        // ERROR_LOCK_VIOLATION means that another holder has the byte. Other errors end the wait
        // at once, and so does the passed deadline, though at least one attempt is made.
        if (GetLastError() != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= deadline) break;
        Sleep(PAUSE_MS);
    }
    CloseHandle(file);
}

FileLock::~FileLock() {
    // -1 is both the initial value and what INVALID_HANDLE_VALUE is as a number, so it can never
    // stand for a held lock.
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));  // which lets the lock go
}

// Folders under the user's profile are the user's own; Windows keeps others out by their ACLs.
bool is_foreign_folder(const std::filesystem::path& /*folder*/) { return false; }

Result<> create_private_folder(const std::filesystem::path& folder) {
    std::error_code error;
    // An existing folder is no error. No mode is given: a new folder takes its access rights from
    // its parent.
    std::filesystem::create_directories(folder, error);
    if (error) return failed(error.message());
    return Done{};
}

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t max_bytes) {
    // Sharing for delete lets another copy rename a new file over this one while it is being read.
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Consoles and pipes can be opened by path too, but have no fixed size and could make ReadFile
    // wait.
    if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
    LARGE_INTEGER size{};
    // The size is signed, so a negative value is refused before the cast would turn it into a huge
    // one.
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
        static_cast<std::uint64_t>(size.QuadPart) > max_bytes) {
        return std::nullopt;
    }
    std::string content;
    std::array<char, 4096> buffer{};
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr)) {
            return std::nullopt;
        }
        if (count == 0) return content;
        content.append(buffer.data(), count);
        // The file can grow after it was measured, so the limit is applied to the bytes really
        // read as well.
        if (content.size() > max_bytes) return std::nullopt;
    }
}

Result<> replace_file(const std::filesystem::path& link_or_target, std::string_view text) {
    const auto destination = save_destination(link_or_target);
    if (const auto* refused = std::get_if<Message>(&destination)) return *refused;
    const std::filesystem::path& target = std::get<std::filesystem::path>(destination);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto temporary = temporary_path_beside(target);
        // CREATE_NEW fails when the name exists, and share mode 0 keeps everyone else from opening
        // the file until it is closed.
        Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
        if (!file.valid()) {
            const DWORD error = GetLastError();
            // Only a name collision leads to another random name; other errors end the save.
            if (error == ERROR_FILE_EXISTS) continue;
            return write_failure(static_cast<int>(error));
        }
        // The order matters: write, flush to disk, then close, because the file shares nothing and
        // could not be renamed while open. The first failing step skips the rest.
        if (!write_all(file.get(), text) || !FlushFileBuffers(file.get()) || !file.close()) {
            // Read before the cleanup calls, which may replace the last error.
            const DWORD error = GetLastError();
            file.close();
            // Works only after the close above, for the same sharing reason.
            DeleteFileW(temporary.c_str());
            return write_failure(static_cast<int>(error));
        }
        // The write-through flag makes the call return only once the move is on disk, so no
        // separate flush of the folder follows.
        if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = GetLastError();
            DeleteFileW(temporary.c_str());
            return write_failure(static_cast<int>(error));
        }
        return Done{};
    }
    return write_failure(ERROR_FILE_EXISTS);
}

}  // namespace glimtra
