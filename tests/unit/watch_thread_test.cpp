#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/x11/watch_thread.hpp"

namespace glimtra {
namespace {

using std::chrono::milliseconds;

// What a watcher's turns saw, for the test thread to wait on.
struct Turns {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<WatchTurn> seen;

    void add(WatchTurn why) {
        const std::lock_guard lock(mutex);
        seen.push_back(why);
        changed.notify_all();
    }
    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() >= count; });
    }
    std::vector<WatchTurn> copy() {
        const std::lock_guard lock(mutex);
        return seen;
    }
};

std::shared_ptr<InterfaceQueue> quiet_queue() { return std::make_shared<InterfaceQueue>([] {}); }

// Without a descriptor the limit the turns return is the watcher's timer; stopping ends a sleep
// without limit at once.
TEST(WatchThread, TurnsComeFirstThenOnTheTimerAndStopEndsAnyWait) {
    Turns turns;
    WatchThread watcher(quiet_queue());
    ASSERT_TRUE(watcher.start(-1, [&](WatchTurn why) -> std::optional<milliseconds> {
        turns.add(why);
        if (turns.copy().size() < 3) return milliseconds(5);
        return std::nullopt;  // now only a stop ends the sleep
    }));
    ASSERT_TRUE(turns.wait_for(3));
    const auto started = std::chrono::steady_clock::now();
    watcher.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(turns.copy(), (std::vector{WatchTurn::First, WatchTurn::TimedOut, WatchTurn::TimedOut}));
}

// A readable descriptor brings the thread round; one that fails ends it.
TEST(WatchThread, ComesRoundWhenTheDescriptorIsReadableAndEndsWhenItFails) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    Turns turns;
    WatchThread watcher(quiet_queue());
    ASSERT_TRUE(watcher.start(ends[0], [&](WatchTurn why) {
        if (why == WatchTurn::Readable) {
            char byte = 0;
            EXPECT_EQ(read(ends[0], &byte, 1), 1);
        }
        turns.add(why);
        return std::optional<milliseconds>{};
    }));
    ASSERT_TRUE(turns.wait_for(1));
    ASSERT_EQ(write(ends[1], "x", 1), 1);
    ASSERT_TRUE(turns.wait_for(2));
    close(ends[1]);  // the reading end hangs up: the thread ends by itself, with no more turns
    std::this_thread::sleep_for(milliseconds(50));
    watcher.stop();
    close(ends[0]);
    EXPECT_EQ(turns.copy(), (std::vector{WatchTurn::First, WatchTurn::Readable}));
}

// A watcher's news reaches the interface thread while the watcher lives, and never after.
TEST(WatchThread, PostedTasksRunOnlyWhileTheWatcherLives) {
    auto queue = quiet_queue();
    int ran = 0;
    auto watcher = std::make_unique<WatchThread>(queue);
    Turns turns;
    ASSERT_TRUE(watcher->start(-1, [&](WatchTurn why) {
        watcher->post([&ran] { ++ran; });
        turns.add(why);
        return std::optional<milliseconds>{};
    }));
    ASSERT_TRUE(turns.wait_for(1));
    queue->run_pending();
    EXPECT_EQ(ran, 1);
    watcher->post([&ran] { ++ran; });
    watcher.reset();
    queue->run_pending();
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace glimtra
