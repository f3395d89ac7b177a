/*
 * Sends one command over sway's IPC socket and judges the reply. run_sway_command writes header
 * and command as one message through send_all, then uses receive_all for the fixed-size reply
 * header and for as many payload bytes as it announces. The steps are chained through `done`, so
 * after a failure nothing more is sent or read, yet the socket is still closed.
 */
#include "platform/wayland/sway_command.hpp"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace glimtra {
namespace {

// The i3 IPC header that sway speaks: the magic, then the payload's length and the message type
// in the machine's byte order.
constexpr std::string_view MAGIC = "i3-ipc";
constexpr std::uint32_t RUN_COMMAND = 0;

// A stream socket may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
// into an error instead of a SIGPIPE, which would by default end the program.
bool send_all(int socket, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool receive_all(int socket, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t got = recv(socket, data, size, 0);
        if (got <= 0) return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

bool run_sway_command(const std::string& command) {
    const char* path = std::getenv("SWAYSOCK");
    sockaddr_un address{};
    // A path as long as sun_path is refused too, since strcpy below also writes the closing NUL.
    if (path == nullptr || *path == '\0' || std::strlen(path) >= sizeof(address.sun_path)) return false;
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return false;
    const timeval patience{1, 0};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof(patience));

    std::string message(MAGIC);
    const auto length = static_cast<std::uint32_t>(command.size());
    message.append(reinterpret_cast<const char*>(&length), sizeof(length));
    message.append(reinterpret_cast<const char*>(&RUN_COMMAND), sizeof(RUN_COMMAND));
    message += command;
    bool done = connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                send_all(socket, message.data(), message.size());
    // 6 bytes of magic, 4 of length and 4 of type make 14; the length therefore starts at offset
    // 6. Zeroing keeps the memcpy below defined when nothing was received.
    char header[MAGIC.size() + 8] = {};
    std::uint32_t answer_length = 0;
    done = done && receive_all(socket, header, sizeof(header));
    std::memcpy(&answer_length, header + MAGIC.size(), sizeof(answer_length));
    // The length comes from the peer; the cap keeps a wrong one from causing a huge allocation.
    std::string answer(done && answer_length < 65536 ? answer_length : 0, '\0');
    done = done && answer_length < 65536 && receive_all(socket, answer.data(), answer.size());
    close(socket);
    // One result per command: [{"success": true}]
    return done && answer.find("\"success\": false") == std::string::npos &&
           answer.find("\"success\":false") == std::string::npos;
}

}  // namespace glimtra
