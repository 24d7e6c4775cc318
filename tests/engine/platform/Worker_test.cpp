// The worker on the desktop: its own thread, periodic passes until Stop, a delayed call dropped by
// an earlier Stop.
#include "engine/platform/Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace engine;
using namespace std::chrono_literals;

namespace {

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(Worker, PeriodicPassesRunOnAnotherThreadUntilStop) {
    Worker worker;
    std::atomic<int> passes{0};
    std::atomic<bool> otherThread{false};
    const auto caller = std::this_thread::get_id();
    worker.StartPeriodic(5ms, [&] {
        otherThread = std::this_thread::get_id() != caller;
        ++passes;
    });
    EXPECT_TRUE(worker.IsRunning());
    ASSERT_TRUE(WaitUntil([&] { return passes >= 3; }));
    EXPECT_TRUE(otherThread);
    worker.Stop();
    EXPECT_FALSE(worker.IsRunning());
    int after = passes;
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(passes, after) << "a pass ran after Stop returned";
}

TEST(Worker, DelayedCallRunsOnceUnlessStoppedFirst) {
    Worker worker;
    std::atomic<int> calls{0};
    worker.StartDelayed(10ms, [&] { ++calls; });
    ASSERT_TRUE(WaitUntil([&] { return calls == 1; }));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(calls, 1);

    // Stopped well before its time: never called; a new start replaces the old one.
    worker.StartDelayed(10s, [&] { calls += 100; });
    auto start = std::chrono::steady_clock::now();
    worker.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "Stop waited out the delay";
    worker.StartDelayed(1ms, [&] { calls += 10; });
    ASSERT_TRUE(WaitUntil([&] { return calls == 11; }));
}

}  // namespace
