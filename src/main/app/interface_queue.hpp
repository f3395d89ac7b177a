#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace glimtra {

// The one way into the interface thread from any other (the watchers' news, a worker that is
// done): a posted task runs on the interface thread before the next frame, in the order posted,
// and posting wakes the window's loop, which may be asleep waiting for events. An empty task only
// wakes it.
class InterfaceQueue {
public:
    // `wake` makes the sleeping loop come round (glfwPostEmptyEvent); any thread may call it.
    explicit InterfaceQueue(std::function<void()> wake) : wake_(std::move(wake)) {}
    InterfaceQueue(const InterfaceQueue&) = delete;
    InterfaceQueue& operator=(const InterfaceQueue&) = delete;

    // Any thread.
    void post(std::function<void()> task);
    // The interface thread, once a frame: runs what was posted until now.
    void run_pending();

private:
    std::function<void()> wake_;
    std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

}  // namespace glimtra
