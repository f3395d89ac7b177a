// The running copy on Linux: a Unix socket in a folder only this user can enter, beside a lock
// file whose flock() says which process is the running copy (the kernel drops it when that
// process ends, however it ends, so a socket left behind is replaced by the next copy).

#include "platform/x11/running_copy.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/desktop.hpp"
#include "platform/x11/watch_thread.hpp"

namespace glimtra {
namespace {

// Longest command line a start sends: a word and its line break.
constexpr std::size_t MAX_LINE = 32;
// How long the running copy waits for a connected start to send its line.
constexpr int LINE_WAIT_MS = 1000;

PlatformError failure(std::string what) { return PlatformError{.detail = std::move(what)}; }

// A folder of this user's alone: not a link, owned by the user, closed to everyone else.
bool is_private_folder(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 077) == 0;
}

bool same_file(int fd, const std::string& path) {
    struct stat opened {}, named {};
    return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

std::optional<std::string> absolute_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return std::string(value);
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

bool peer_is_this_user(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

std::optional<sockaddr_un> socket_address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Reads one line of at most MAX_LINE characters, waiting for it until `deadline_ms` passes.
std::optional<std::string> read_line(int fd, int wait_ms) {
    std::string line;
    char buffer[MAX_LINE];
    while (line.find('\n') == std::string::npos) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, wait_ms) <= 0) return std::nullopt;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) return std::nullopt;
        line.append(buffer, static_cast<std::size_t>(got));
        if (line.size() > MAX_LINE) return std::nullopt;
    }
    line.resize(line.find('\n'));
    return line;
}

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t sent = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (sent <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(sent));
    }
}

class UnixRunningCopy final : public RunningCopy {
public:
    UnixRunningCopy(RunningCopyPlace place, Descriptor lock, Descriptor listener, std::shared_ptr<InterfaceQueue> queue,
                    std::function<void(LaunchCommand)> received)
        : place_(std::move(place)), lock_(std::move(lock)), listener_(std::move(listener)), watch_(std::move(queue)),
          received_(std::move(received)) {
        watch_.start(listener_.get(), [this](WatchTurn why) { return serve(why); });
    }
    ~UnixRunningCopy() override {
        watch_.stop();
        listener_.reset();
        // Both while the lock is still held, so that the names are still ours.
        unlink(place_.socket.c_str());
        unlink(place_.lock.c_str());
    }
    UnixRunningCopy(const UnixRunningCopy&) = delete;
    UnixRunningCopy& operator=(const UnixRunningCopy&) = delete;

private:
    std::optional<std::chrono::milliseconds> serve(WatchTurn why) {
        if (why != WatchTurn::Readable) return std::nullopt;
        const Descriptor start(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (start.get() < 0 || !peer_is_this_user(start.get())) return std::nullopt;
        const auto line = read_line(start.get(), LINE_WAIT_MS);
        const auto command = line ? command_of_word(*line) : std::nullopt;
        write_all(start.get(), command ? "ok\n" : "unknown\n");
        if (command) watch_.post([this, command = *command] { received_(command); });
        return std::nullopt;
    }

    RunningCopyPlace place_;
    Descriptor lock_;
    Descriptor listener_;
    WatchThread watch_;
    std::function<void(LaunchCommand)> received_;
};

}  // namespace

std::optional<RunningCopyPlace> running_copy_place(const std::string& name) {
    std::string folder;
    if (const auto runtime = absolute_variable("XDG_RUNTIME_DIR"); runtime && is_private_folder(*runtime)) {
        folder = *runtime;
    } else {
        // Without a usable runtime folder: a folder of our own in the temporary one, made closed.
        folder = absolute_variable("TMPDIR").value_or("/tmp") + "/glimtra-" + std::to_string(geteuid());
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
        if (!is_private_folder(folder)) return std::nullopt;
    }
    RunningCopyPlace place{folder + "/" + name + ".socket", folder + "/" + name + ".lock"};
    if (!socket_address(place.socket)) return std::nullopt;
    return place;
}

PlatformResult<std::unique_ptr<RunningCopy>> claim_running_copy(const std::string& name,
                                                                std::shared_ptr<InterfaceQueue> queue,
                                                                std::function<void(LaunchCommand)> received) {
    const auto place = running_copy_place(name);
    if (!place) return failure("no private folder for the running copy's socket");
    Descriptor lock;
    for (;;) {
        lock = Descriptor(open(place->lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (lock.get() < 0) {
            return failure("the lock file " + place->lock + " cannot be opened: " + std::strerror(errno));
        }
        if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) return std::unique_ptr<RunningCopy>();
            return failure("the lock file " + place->lock + " cannot be locked: " + std::strerror(errno));
        }
        // The copy that ends removes its lock file while it still holds it: a lock taken on a file
        // that no longer has the name is taken again on the new file.
        if (same_file(lock.get(), place->lock)) break;
    }
    // A socket left by a copy that ended without cleaning up (unlink never follows a link).
    unlink(place->socket.c_str());
    Descriptor listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const auto address = socket_address(place->socket);
    if (listener.get() < 0 || bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        listen(listener.get(), 8) != 0) {
        return failure("the socket " + place->socket + " cannot be opened: " + std::strerror(errno));
    }
    return std::unique_ptr<RunningCopy>(std::make_unique<UnixRunningCopy>(
        *place, std::move(lock), std::move(listener), std::move(queue), std::move(received)));
}

HandOff hand_to_running_copy(const std::string& name, LaunchCommand command, std::chrono::milliseconds patience) {
    const auto place = running_copy_place(name);
    if (!place) return HandOff::NoCopy;
    struct stat info {};
    if (lstat(place->socket.c_str(), &info) != 0) return HandOff::NoCopy;
    if (!S_ISSOCK(info.st_mode) || info.st_uid != geteuid()) return HandOff::Refused;
    const Descriptor connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto address = socket_address(place->socket);
    if (connection.get() < 0 ||
        connect(connection.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        return HandOff::NoCopy;
    }
    if (!peer_is_this_user(connection.get())) return HandOff::Refused;
    write_all(connection.get(), std::string(command_word(command)) + "\n");
    const auto answer = read_line(connection.get(), static_cast<int>(patience.count()));
    if (!answer) return HandOff::NoCopy;
    return *answer == "ok" ? HandOff::Taken : HandOff::Refused;
}

}  // namespace glimtra
