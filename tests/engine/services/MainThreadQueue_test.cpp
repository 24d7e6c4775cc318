// Handing client events to the main thread: the queue itself, service events raised on worker
// threads, and the per-frame drain of a running engine.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/scene/Node.h"
#include "engine/services/MainThreadQueue.h"
#include "engine/services/ServiceEvent.h"
#include "engine/services/ServiceHooks.h"
#include "support/HeadlessFixture.h"

using engine::MainThreadQueue;
using engine::ServiceEvent;

namespace {

// Checks that work handed over by other threads waits in a queue and runs on the main thread when
// that thread drains it. The queue is static and so shared by the tests, which is why the fixture
// binds it to the test's thread and clears it before and after. OnWorker joins its thread before
// returning, so whatever it posted is already queued when the test goes on. ServiceEvent builds on
// this: a Raise on a worker reaches its handlers at the next Drain, or at the next Step once
// ServiceHooks is installed.
void OnWorker(const std::function<void()>& fn) {
    std::thread worker(fn);
    worker.join();
}

class MainThreadQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::EngineLog::SetEchoToStderr(false);
        // Makes the test's thread the main one, which decides whether RunOnMainThread runs its
        // work or queues it.
        MainThreadQueue::BindToCurrentThread();
        MainThreadQueue::Clear();
    }
    void TearDown() override {
        MainThreadQueue::Clear();
        engine::EngineLog::SetEchoToStderr(true);
    }
};

}  // namespace

TEST_F(MainThreadQueueTest, WorkFromAnotherThreadWaitsForTheDrainAndRunsOnTheMainThread) {
    std::vector<std::thread::id> ranOn;
    OnWorker([&] { MainThreadQueue::RunOnMainThread([&] { ranOn.push_back(std::this_thread::get_id()); }); });
    EXPECT_TRUE(ranOn.empty());
    EXPECT_EQ(MainThreadQueue::PendingCount(), 1u);
    EXPECT_EQ(MainThreadQueue::Drain(), 1u);
    ASSERT_EQ(ranOn.size(), 1u);
    EXPECT_EQ(ranOn[0], std::this_thread::get_id());

    // On the main thread it runs at once.
    MainThreadQueue::RunOnMainThread([&] { ranOn.push_back(std::this_thread::get_id()); });
    EXPECT_EQ(ranOn.size(), 2u);
    EXPECT_EQ(MainThreadQueue::PendingCount(), 0u);
}

TEST_F(MainThreadQueueTest, KeepsOrderSurvivesAFailingActionAndDefersWorkQueuedWhileDraining) {
    std::vector<int> order;
    MainThreadQueue::Post([&] { order.push_back(1); });
    MainThreadQueue::Post([] { throw std::runtime_error("boom"); });
    MainThreadQueue::Post([&] {
        order.push_back(3);
        MainThreadQueue::Post([&] { order.push_back(4); });
    });
    // The count is of actions taken, including the one that threw. The action posted during the
    // drain waits for the next one, so work that posts itself again cannot keep a drain from
    // ending.
    EXPECT_EQ(MainThreadQueue::Drain(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
    EXPECT_EQ(MainThreadQueue::Drain(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 4}));
}

TEST_F(MainThreadQueueTest, ManyThreadsPostingLoseNothing) {
    std::atomic<int> sum{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 500; ++i) MainThreadQueue::Post([&] { sum += 1; });
        });
    // All posts must be in before the drain; the sum is then 8 threads times 500, or 4000.
    for (auto& w : workers) w.join();
    MainThreadQueue::Drain();
    EXPECT_EQ(sum.load(), 4000);
}

TEST_F(MainThreadQueueTest, EventRaisedOnAWorkerReachesTheHandlersPresentAtTheDrain) {
    ServiceEvent<std::string, int> event;
    std::vector<std::string> seen;
    engine::Callback<std::string, int> first(
        [&](std::string s, int n) { seen.push_back("first " + s + std::to_string(n)); });
    engine::Callback<std::string, int> second(
        [&](std::string s, int n) { seen.push_back("second " + s + std::to_string(n)); });
    event.Add(first);
    event.Add(first);  // a second add of the same handler is ignored
    event.Add(second);
    OnWorker([&] { event.Raise("x", 7); });
    EXPECT_TRUE(seen.empty());
    // Removed after the raise but before the drain: handlers are looked up when the queued raise
    // runs, so second is not called.
    event.Remove(second);
    MainThreadQueue::Drain();
    EXPECT_EQ(seen, (std::vector<std::string>{"first x7"}));
}

TEST_F(MainThreadQueueTest, QueuedRaiseOfAnEventThatIsGoneIsDropped) {
    int calls = 0;
    {
        // The event ends with this scope while its raise is still queued, so the queued action
        // must notice that and not touch it.
        ServiceEvent<int> event;
        event.Add(engine::Callback<int>([&](int) { ++calls; }));
        OnWorker([&] { event.Raise(1); });
    }
    MainThreadQueue::Drain();
    EXPECT_EQ(calls, 0);
}

class ServiceHooksTest : public testsupport::HeadlessFixture {};

TEST_F(ServiceHooksTest, TheFrameLoopDrainsOnceInstalledAndHandlersOfDestroyedOwnersAreSkipped) {
    ASSERT_TRUE(engine::ServiceHooks::Install());
    EXPECT_TRUE(engine::ServiceHooks::Install());  // once per engine
    engine::Node* owner = engine::Node::Create("Owner");
    ServiceEvent<int> event;
    std::vector<int> got;
    // The second argument ties the handler to the node, so it is skipped once the node is
    // destroyed.
    event.Add(engine::Callback<int>([&](int n) { got.push_back(n); }, owner));
    OnWorker([&] { event.Raise(1); });
    Step();
    EXPECT_EQ(got, (std::vector<int>{1}));

    engine::Object::Destroy(owner);
    // This frame lets the requested destruction take effect before the next raise.
    Step();
    OnWorker([&] { event.Raise(2); });
    Step();
    EXPECT_EQ(got, (std::vector<int>{1}));
    // The second raise did leave the queue; only its handler was skipped.
    EXPECT_EQ(MainThreadQueue::PendingCount(), 0u);
}
