/*
 * Runs a callback on a thread that sleeps in poll() until a descriptor is readable, the limit
 * returned by the last turn runs out, or stop() wakes it through an eventfd. Work for the
 * interface thread goes through post(). XWatch runs the same loop beside an X connection of its
 * own.
 */
#include "platform/x11/watch_thread.hpp"

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

namespace glimtra {

WatchThread::WatchThread(std::shared_ptr<InterfaceQueue> queue) : queue_(std::move(queue)) {}

WatchThread::~WatchThread() {
    stop();
    // Tasks still queued hold only a weak reference to this, so they now do nothing instead of
    // reaching an owner that is gone.
    alive_.reset();
}

bool WatchThread::start(int descriptor, Turn turn) {
    if (thread_.joinable()) return false;
    if (stop_fd_ < 0) stop_fd_ = eventfd(0, EFD_CLOEXEC);
    if (stop_fd_ < 0) return false;
    try {
        thread_ = std::thread([this, descriptor, turn = std::move(turn)] { run(descriptor, turn); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void WatchThread::stop() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        // A wake-up lost to an interrupting signal could leave the join below waiting forever.
        while (write(stop_fd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    if (stop_fd_ >= 0) close(stop_fd_);
    stop_fd_ = -1;
}

void WatchThread::post(std::function<void()> task) {
    if (!task) {
        queue_->post({});
        return;
    }
    queue_->post([alive = std::weak_ptr(alive_), task = std::move(task)] {
        if (alive.lock()) task();
    });
}

void WatchThread::run(int descriptor, const Turn& turn) const {
    std::optional<std::chrono::milliseconds> limit = turn(WatchTurn::First);
    for (;;) {
        pollfd waiting[2] = {{stop_fd_, POLLIN, 0}, {descriptor, POLLIN, 0}};
        const int ready = poll(waiting, descriptor >= 0 ? 2 : 1, limit ? static_cast<int>(limit->count()) : -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Checked first, so a stop wins over input that is ready at the same moment.
        if (waiting[0].revents != 0) return;
        if (ready == 0) {
            limit = turn(WatchTurn::TimedOut);
            continue;
        }
        // These conditions persist, so polling on would return at once, over and over.
        if ((waiting[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
        limit = turn(WatchTurn::Readable);
    }
}

XWatch::XWatch(const char* display_name, std::shared_ptr<InterfaceQueue> queue)
    : display_(XOpenDisplay(display_name)), thread_(std::move(queue)) {}

XWatch::~XWatch() {
    // The thread may be using the connection, so it must end before the close.
    thread_.stop();
    if (display_ != nullptr) XCloseDisplay(display_);
}

bool XWatch::start(WatchThread::Turn turn, bool events) {
    if (display_ == nullptr) return false;
    if (!events) return thread_.start(-1, std::move(turn));
    return thread_.start(ConnectionNumber(display_), [display = display_, turn = std::move(turn)](WatchTurn why) {
        // Xlib may already have read events into its own queue, where poll() cannot see them. They
        // are drained before the thread sleeps again, and the last turn's limit counts.
        auto limit = turn(why);
        while (XPending(display) > 0) limit = turn(WatchTurn::Readable);
        return limit;
    });
}

}  // namespace glimtra
