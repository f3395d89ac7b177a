/*
 * Hands tasks to the interface thread: they are swapped out under the lock but run after it, so a
 * task may itself post for the next run.
 */
#include "main/app/interface_queue.hpp"

#include <utility>

namespace glimtra {

void InterfaceQueue::post(std::function<void()> task) {
    if (task) {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    if (wake_) wake_();
}

void InterfaceQueue::run_pending() {
    std::vector<std::function<void()>> tasks;
    {
        const std::lock_guard lock(mutex_);
        tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
}

}  // namespace glimtra
