// The small files on POSIX systems.

#include "main/settings/small_file.hpp"
#include "main/settings/small_file_system.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>

namespace glimtra {
namespace {

// The whole content, or nullopt on a read error or when it is longer than `limit` (a file that
// grew since it was measured).
std::optional<std::string> read_at_most(int fd, std::size_t limit) {
    std::string content;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0) {
            // A signal interrupted the call before any data came; the read is simply repeated.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (count == 0) return content;
        content.append(buffer.data(), static_cast<std::size_t>(count));
        // Checked after each block, so at most one buffer beyond the limit is ever held in memory.
        if (content.size() > limit) return std::nullopt;
    }
}

std::string os_error(int error) { return std::error_code(error, std::system_category()).message(); }

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t count = ::write(fd, data.data(), data.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take fewer bytes than offered: if 4096 of 5000 are taken, the loop goes on
        // with the remaining 904.
        data.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// Plain data that does not close `fd` or delete the file by itself; replace_file has to do both on
// every way out.
struct TemporaryFile {
    int fd = -1;
    std::filesystem::path path;
};

// A new file beside `target`, named after it with a random part ("settings.3f09c2a1d4b7e865.tmp"),
// created exclusively so that no other save, in this process or another, ever writes into it.
Result<TemporaryFile> create_temporary(const std::filesystem::path& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto path = temporary_path_beside(target);
        // O_EXCL makes open fail when the name is already there, even as a link, so an existing
        // file is never opened here. The umask narrows the 0666.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) return TemporaryFile{fd, std::move(path)};
        // Only a name collision is worth another random name; a full disk or a missing permission
        // would fail the same way again.
        if (errno != EEXIST) return write_failure(errno);
    }
    return write_failure(EEXIST);
}

}  // namespace

Message write_failure(int error) {
    // EDQUOT is the user's quota, ENOSPC the disk itself; the user sees both as a full disk.
    if (error == ENOSPC || error == EDQUOT) return Message{"DiskFull", {os_error(error)}};
    return failed(os_error(error));
}

// The constructor reports nothing: on every early return handle_ stays -1 and the caller goes on
// without the lock.
FileLock::FileLock(const std::filesystem::path& path) {
    constexpr auto PAUSE = std::chrono::milliseconds(10);
    const auto deadline = std::chrono::steady_clock::now() + LOCK_PATIENCE;
    struct stat status {};
    // Looks before opening, since merely opening a device can have effects. A missing file passes
    // and is created below.
    if (::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // Asks again about the file actually opened, as the entry at the path may have changed since
    // the lstat.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        for (;;) {
            // flock has no time limit of its own, so it is tried without blocking every 10 ms,
            // roughly 200 times in the 2 seconds of LOCK_PATIENCE.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                handle_ = fd;
                return;
            }
            // EWOULDBLOCK means that another holder has the lock. Any other error except an
            // interruption would not pass by waiting, so the loop ends at once.
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(PAUSE);
        }
    }
    ::close(fd);
}

FileLock::~FileLock() {
    // The lock file stays on disk. If it were deleted, one copy could hold the old file while
    // another locks a new one of the same name.
    if (handle_ >= 0) ::close(static_cast<int>(handle_));  // which lets the lock go
}

bool is_foreign_folder(const std::filesystem::path& folder) {
    struct stat status {};
    // A folder that is missing or cannot be examined counts as not foreign; the call that then
    // uses it reports the real error.
    return ::stat(folder.c_str(), &status) == 0 && status.st_uid != ::geteuid();
}

Result<> create_private_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (error) return failed(error.message());
    // Only the last folder gets mode 0700, while missing parents get the usual permissions. EEXIST
    // is no failure here, but the owner is still checked below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return write_failure(errno);
    if (is_foreign_folder(folder)) return failed("the folder " + folder.string() + " belongs to another user");
    return Done{};
}

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t max_bytes) {
    if (is_foreign_folder(path.parent_path())) return std::nullopt;
    // Without O_NONBLOCK, opening a FIFO would wait until someone writes to it; the type is
    // checked afterwards on the open descriptor.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> content;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uintmax_t>(status.st_size) <= max_bytes) {
        // The limit is enforced again while reading, because the file can grow after fstat has
        // measured it.
        content = read_at_most(fd, max_bytes);
    }
    ::close(fd);
    return content;
}

Result<> replace_file(const std::filesystem::path& link_or_target, std::string_view text) {
    if (is_foreign_folder(link_or_target.parent_path())) {
        return failed("the folder " + link_or_target.parent_path().string() + " belongs to another user");
    }
    const auto destination = save_destination(link_or_target);
    if (const auto* refused = std::get_if<Message>(&destination)) return *refused;
    // A reference into `destination`, which therefore has to stay alive to the end of the
    // function.
    const std::filesystem::path& target = std::get<std::filesystem::path>(destination);
    auto created = create_temporary(target);
    if (const auto* failure = std::get_if<Message>(&created)) return *failure;
    const auto& [fd, temporary] = std::get<TemporaryFile>(created);
    // The content must reach the disk before the rename; otherwise a crash could leave the new
    // name on an empty or partial file.
    if (!write_all(fd, text) || ::fsync(fd) != 0) {
        // Saved first, since close and unlink may overwrite errno.
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return write_failure(error);
    }
    // close can still report a write error, and then the rename is skipped and the old target
    // stays.
    if (::close(fd) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return write_failure(error);
    }
    // fsync on the file covers its content only; the rename is an entry in the folder, which has
    // to be flushed as well.
    const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return write_failure(errno);
    const int error = ::fsync(folder) == 0 ? 0 : errno;
    ::close(folder);
    if (error != 0) return write_failure(error);
    return Done{};
}

}  // namespace glimtra
