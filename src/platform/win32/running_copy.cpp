// The running copy on Windows: a named pipe whose first instance only one process can create.
// The pipe's default security lets only its creator (and the system) write to it, and remote
// clients are turned away.

#include <atomic>
#include <string>
#include <thread>
#include <utility>

#include "platform/desktop.hpp"

#include <windows.h>

namespace glimtra {
namespace {

// Longest command line a start sends: a word and its line break.
constexpr DWORD MAX_LINE = 32;
// How long the running copy waits for a connected start to send its line.
constexpr DWORD LINE_WAIT_MS = 1000;

std::wstring pipe_name(const std::string& name) {
    return L"\\\\.\\pipe\\GlimtraTranslator-" + std::wstring(name.begin(), name.end());
}

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
    ~Handle() {
        if (valid()) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Waits for an overlapped operation that did not finish at once; cancels it after `wait_ms` or
// when `stop` is signalled. Returns the bytes moved, or -1.
long finish(HANDLE pipe, OVERLAPPED& operation, BOOL started, DWORD wait_ms, HANDLE stop = nullptr) {
    DWORD moved = 0;
    if (!started && GetLastError() != ERROR_IO_PENDING) return -1;
    const HANDLE events[] = {operation.hEvent, stop};
    const DWORD woke = WaitForMultipleObjects(stop != nullptr ? 2 : 1, events, FALSE, wait_ms);
    if (woke != WAIT_OBJECT_0) {
        CancelIoEx(pipe, &operation);
        GetOverlappedResult(pipe, &operation, &moved, TRUE);
        return -1;
    }
    if (!GetOverlappedResult(pipe, &operation, &moved, FALSE)) return -1;
    return static_cast<long>(moved);
}

std::string read_line(HANDLE pipe, DWORD wait_ms) {
    std::string line;
    char buffer[MAX_LINE];
    const Handle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    while (line.find('\n') == std::string::npos && line.size() <= MAX_LINE) {
        OVERLAPPED operation{};
        operation.hEvent = done.get();
        ResetEvent(done.get());
        const long got = finish(pipe, operation, ReadFile(pipe, buffer, sizeof buffer, nullptr, &operation), wait_ms);
        if (got <= 0) return {};
        line.append(buffer, static_cast<std::size_t>(got));
    }
    const auto end = line.find('\n');
    return end == std::string::npos ? std::string() : line.substr(0, end);
}

void write_line(HANDLE pipe, const std::string& line) {
    const Handle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED operation{};
    operation.hEvent = done.get();
    finish(pipe, operation, WriteFile(pipe, line.data(), static_cast<DWORD>(line.size()), nullptr, &operation),
           LINE_WAIT_MS);
}

HANDLE open_pipe(const std::wstring& name, bool first) {
    return CreateNamedPipeW(name.c_str(),
                            PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 64, 64,
                            0, nullptr);
}

class PipeRunningCopy final : public RunningCopy {
public:
    PipeRunningCopy(HANDLE pipe, std::shared_ptr<InterfaceQueue> queue, std::function<void(LaunchCommand)> received)
        : pipe_(pipe), stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), queue_(std::move(queue)),
          received_(std::make_shared<std::function<void(LaunchCommand)>>(std::move(received))),
          thread_([this] { serve(); }) {}
    ~PipeRunningCopy() override {
        SetEvent(stop_.get());
        thread_.join();
        // Tasks posted and not yet run find the command's receiver gone.
        *received_ = nullptr;
    }
    PipeRunningCopy(const PipeRunningCopy&) = delete;
    PipeRunningCopy& operator=(const PipeRunningCopy&) = delete;

private:
    void serve() {
        const Handle connected(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        for (;;) {
            OVERLAPPED operation{};
            operation.hEvent = connected.get();
            ResetEvent(connected.get());
            const BOOL at_once = ConnectNamedPipe(pipe_.get(), &operation);
            const bool ready = (!at_once && GetLastError() == ERROR_PIPE_CONNECTED) ||
                               finish(pipe_.get(), operation, at_once, INFINITE, stop_.get()) >= 0;
            if (WaitForSingleObject(stop_.get(), 0) == WAIT_OBJECT_0) return;
            if (ready) answer();
            DisconnectNamedPipe(pipe_.get());
        }
    }

    void answer() {
        const auto command = command_of_word(read_line(pipe_.get(), LINE_WAIT_MS));
        write_line(pipe_.get(), command ? "ok\n" : "unknown\n");
        FlushFileBuffers(pipe_.get());
        if (command) {
            queue_->post([received = received_, command = *command] {
                if (*received) (*received)(command);
            });
        }
    }

    Handle pipe_;
    Handle stop_;
    std::shared_ptr<InterfaceQueue> queue_;
    std::shared_ptr<std::function<void(LaunchCommand)>> received_;
    std::thread thread_;
};

}  // namespace

PlatformResult<std::unique_ptr<RunningCopy>> claim_running_copy(const std::string& name,
                                                                std::shared_ptr<InterfaceQueue> queue,
                                                                std::function<void(LaunchCommand)> received) {
    const HANDLE pipe = open_pipe(pipe_name(name), true);
    if (pipe == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY) return std::unique_ptr<RunningCopy>();
        return PlatformError{.detail = "the running copy's pipe cannot be made (error " + std::to_string(error) + ")"};
    }
    return std::unique_ptr<RunningCopy>(std::make_unique<PipeRunningCopy>(pipe, std::move(queue), std::move(received)));
}

HandOff hand_to_running_copy(const std::string& name, LaunchCommand command, std::chrono::milliseconds patience) {
    const std::wstring path = pipe_name(name);
    const auto wait_ms = static_cast<DWORD>(patience.count());
    Handle pipe(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    if (!pipe.valid()) {
        // Busy: the running copy is answering another start; the caller tries again once its one
        // instance is free.
        if (GetLastError() == ERROR_PIPE_BUSY) WaitNamedPipeW(path.c_str(), wait_ms);
        return HandOff::NoCopy;
    }
    // The running copy may bring its window forward although this start has the foreground.
    ULONG server = 0;
    if (GetNamedPipeServerProcessId(pipe.get(), &server)) AllowSetForegroundWindow(server);
    write_line(pipe.get(), std::string(command_word(command)) + "\n");
    const std::string answer = read_line(pipe.get(), wait_ms);
    if (answer.empty()) return HandOff::NoCopy;
    return answer == "ok" ? HandOff::Taken : HandOff::Refused;
}

}  // namespace glimtra
