#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "main/app/interface_queue.hpp"

namespace glimtra {
namespace {

// Tasks posted from several threads at once all run on the thread that runs the queue, each
// thread's in the order it posted them, and every post wakes that thread.
TEST(InterfaceQueue, RunsEveryThreadsTasksInOrderOnTheRunningThread) {
    constexpr int THREADS = 4, TASKS = 200;
    std::atomic<int> wakes{0};
    InterfaceQueue queue([&wakes] { ++wakes; });
    const auto runner = std::this_thread::get_id();
    std::vector<std::vector<int>> seen(THREADS);  // touched on this thread only
    bool elsewhere = false;

    std::vector<std::thread> posters;
    for (int t = 0; t < THREADS; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < TASKS; ++i) {
                queue.post([&, t, i] {
                    elsewhere |= std::this_thread::get_id() != runner;
                    seen[t].push_back(i);
                });
            }
        });
    }
    for (int round = 0; round < 50; ++round) queue.run_pending();  // while they post
    for (auto& poster : posters) poster.join();
    queue.run_pending();

    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(wakes.load(), THREADS * TASKS);
    for (const auto& tasks : seen) {
        ASSERT_EQ(tasks.size(), static_cast<std::size_t>(TASKS));
        for (int i = 0; i < TASKS; ++i) EXPECT_EQ(tasks[static_cast<std::size_t>(i)], i);
    }
}

// An empty task only wakes; a task posted by a running task waits for the next round.
TEST(InterfaceQueue, EmptyTasksWakeAndTasksPostedWhileRunningWait) {
    int wakes = 0, ran = 0;
    InterfaceQueue queue([&wakes] { ++wakes; });
    queue.post({});
    queue.post([&] {
        ++ran;
        queue.post([&] { ++ran; });
    });
    queue.run_pending();
    EXPECT_EQ(wakes, 3);
    EXPECT_EQ(ran, 1);
    queue.run_pending();
    EXPECT_EQ(ran, 2);
}

}  // namespace
}  // namespace glimtra
