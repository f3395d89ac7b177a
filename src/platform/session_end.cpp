#include "platform/session_end.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include "platform/end_request.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace glimtra {
namespace {

sigset_t held_signals;
bool signals_held = false;

// What the loss of the X server saves. It may be noticed on any thread that talks to the server
// (the interface thread, or a worker asking for a repaint), so it is guarded; never destroyed, as
// a late thread may still reach it while the process ends.
struct LostDisplaySave {
    std::mutex mutex;
    std::optional<Settings> settings;  // present while a SessionEnd lives
    std::vector<std::string> process_args;
};

LostDisplaySave& lost_display_save() {
    static auto* save = new LostDisplaySave;
    return *save;
}

std::atomic<bool> display_lost{false};
XIOErrorHandler previous_io_error_handler = nullptr;

int save_and_end(Display* /*display*/) {
    if (display_lost.exchange(true)) {
        // Another thread noticed it first and ends the process once the settings are saved.
        for (;;) pause();
    }
    LostDisplaySave& save = lost_display_save();
    {
        std::lock_guard lock(save.mutex);
        if (save.settings) save_settings(*save.settings, save.process_args);
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

void hold_session_end_signals() {
    sigemptyset(&held_signals);
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction current {};
        if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaddset(&held_signals, signal_number);
    }
    signals_held = pthread_sigmask(SIG_BLOCK, &held_signals, nullptr) == 0;
}

SessionEnd::SessionEnd(const App& app, std::function<void()> wake) {
    {
        LostDisplaySave& save = lost_display_save();
        std::lock_guard lock(save.mutex);
        save.settings = app.settings;
        save.process_args = app.process_args;
    }
    previous_io_error_handler = XSetIOErrorHandler(save_and_end);

    if (!signals_held) return;
    end_request_descriptor();  // made now, while descriptors are likely to be free
    signal_fd_ = signalfd(-1, &held_signals, SFD_CLOEXEC);
    stop_fd_ = eventfd(0, EFD_CLOEXEC);
    if (signal_fd_ < 0 || stop_fd_ < 0 || !start_watcher(std::move(wake))) {
        // Without a watcher nobody would ever take the held signals: they end the program the
        // plain way instead (the settings are not saved then).
        pthread_sigmask(SIG_UNBLOCK, &held_signals, nullptr);
    }
}

bool SessionEnd::start_watcher(std::function<void()> wake) {
    try {
        watcher_ = std::thread([this, wake = std::move(wake)] { watch(wake); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void SessionEnd::watch(const std::function<void()>& wake) {
    pthread_setname_np(pthread_self(), "glimtra-session");
    pollfd waiting[2] = {{signal_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    for (;;) {
        if (poll(waiting, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (waiting[1].revents != 0) return;
        signalfd_siginfo info{};
        if (read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            request_end();
            wake();
        }
    }
}

SessionEnd::~SessionEnd() {
    if (watcher_.joinable()) {
        const std::uint64_t one = 1;
        while (write(stop_fd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        watcher_.join();
    }
    if (signal_fd_ >= 0) close(signal_fd_);
    if (stop_fd_ >= 0) close(stop_fd_);
    XSetIOErrorHandler(previous_io_error_handler);
    LostDisplaySave& save = lost_display_save();
    std::lock_guard lock(save.mutex);
    save.settings.reset();
}

void SessionEnd::publish_settings(const Settings& settings) {
    LostDisplaySave& save = lost_display_save();
    std::lock_guard lock(save.mutex);
    save.settings = settings;
}

}  // namespace glimtra
