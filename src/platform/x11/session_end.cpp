#include "platform/x11/session_end.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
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

SessionEnd::SessionEnd(const App& app, std::shared_ptr<InterfaceQueue> queue) : watcher_(std::move(queue)) {
    {
        LostDisplaySave& save = lost_display_save();
        std::lock_guard lock(save.mutex);
        save.settings = app.settings();
        save.process_args = app.process_args();
    }
    previous_io_error_handler = XSetIOErrorHandler(save_and_end);

    if (!signals_held) return;
    end_request_descriptor();  // made now, while descriptors are likely to be free
    signal_fd_ = signalfd(-1, &held_signals, SFD_CLOEXEC);
    const auto take_signal = [this](WatchTurn why) {
        if (why == WatchTurn::First) pthread_setname_np(pthread_self(), "glimtra-session");
        signalfd_siginfo info{};
        if (why == WatchTurn::Readable && read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            request_end();
            watcher_.post({});
        }
        return std::optional<std::chrono::milliseconds>{};
    };
    if (signal_fd_ < 0 || !watcher_.start(signal_fd_, take_signal)) {
        // Without a watcher nobody would ever take the held signals: they end the program the
        // plain way instead (the settings are not saved then).
        pthread_sigmask(SIG_UNBLOCK, &held_signals, nullptr);
    }
}

SessionEnd::~SessionEnd() {
    watcher_.stop();
    if (signal_fd_ >= 0) close(signal_fd_);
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
