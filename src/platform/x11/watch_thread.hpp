#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "main/app/interface_queue.hpp"

struct _XDisplay;

namespace glimtra {

// Why a watcher's thread came round: it just started, its descriptor is readable, or the time
// limit that the previous turn set has passed.
enum class WatchTurn { First, Readable, TimedOut };

// The one way to watch something for the interface thread: a thread of its own that sleeps in
// poll() on one descriptor (or on none, as a timer) until the descriptor is readable, a time limit
// passes or the watcher stops. Each time it comes round it calls the turn, which returns the
// longest next sleep (nullopt: until the descriptor is readable). The thread ends when the watcher
// stops (at the latest with it) or when the descriptor fails. News goes to the interface thread
// through post(): tasks still waiting when the watcher is destroyed are dropped, so a task may use
// the watcher's members. Start, stop and destroy it on the interface thread.
class WatchThread {
public:
    using Turn = std::function<std::optional<std::chrono::milliseconds>(WatchTurn)>;

    explicit WatchThread(std::shared_ptr<InterfaceQueue> queue);
    ~WatchThread();
    WatchThread(const WatchThread&) = delete;
    WatchThread& operator=(const WatchThread&) = delete;

    // Starts the thread on `descriptor` (-1: none); false, and no thread, when it cannot start.
    bool start(int descriptor, Turn turn);
    // Ends the thread and waits for it.
    void stop();
    // Any thread; an empty task only wakes the interface thread.
    void post(std::function<void()> task);

private:
    void run(int descriptor, const Turn& turn) const;

    std::shared_ptr<InterfaceQueue> queue_;
    std::shared_ptr<char> alive_ = std::make_shared<char>();  // the posted tasks' guard
    int stop_fd_ = -1;
    std::thread thread_;
};

// An X watcher: a WatchThread with a connection of its own to the X server, which the thread
// waits on (or, with `events` false, only uses: a timer then brings it round). The connection
// closes after the thread has ended. Events that Xlib has already read come round as readable.
class XWatch {
public:
    XWatch(const char* display_name, std::shared_ptr<InterfaceQueue> queue);
    ~XWatch();
    XWatch(const XWatch&) = delete;
    XWatch& operator=(const XWatch&) = delete;

    // Null when the X server could not be reached; then nothing starts.
    _XDisplay* display() const { return display_; }
    bool start(WatchThread::Turn turn, bool events = true);
    void stop() { thread_.stop(); }
    void post(std::function<void()> task) { thread_.post(std::move(task)); }

private:
    _XDisplay* display_;
    WatchThread thread_;
};

}  // namespace glimtra
