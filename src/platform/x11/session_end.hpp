#pragma once

#include <memory>

#include "main/app/app.hpp"
#include "platform/desktop.hpp"
#include "main/app/interface_queue.hpp"
#include "platform/x11/end_request.hpp"
#include "platform/x11/watch_thread.hpp"

namespace glimtra {

// Keeps SIGTERM, SIGHUP and SIGINT from ending the process on the spot: they are blocked in the
// calling thread and in every thread started after it, and wait for a SessionEnd to take them.
// Call before any other thread starts. A signal ignored when the program started (nohup) stays
// ignored.
void hold_session_end_signals();

// While it lives, the end of the desktop session saves the settings:
// - SIGTERM, SIGHUP or SIGINT: a watcher thread takes the signal, requests the end (see
//   end_request.hpp: the capture overlay gives up too) and wakes the interface thread, so the
//   window's loop ends and the settings are saved as after a normal close; when that thread
//   cannot start (no descriptors left, say), the signals are let through and end the program the
//   plain way;
// - the loss of the X server: Xlib's I/O error handler saves the settings of the last published
//   frame and ends the process (Xlib would end it anyway), with exit status 1.
// The settings are saved the way the App saves them: not at all in a "--ui-smoke" run.
class SessionEnd final : public SessionWatch {
public:
    SessionEnd(const App& app, std::shared_ptr<InterfaceQueue> queue);
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    // Whether a signal asked the program to end.
    bool end_requested() const override { return glimtra::end_requested(); }

    // Called after every frame: the settings that the loss of the X server would save.
    void publish_settings(const Settings& settings) override;

private:
    int signal_fd_ = -1;
    WatchThread watcher_;
};

}  // namespace glimtra
