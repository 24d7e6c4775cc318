/*
 * Logs through EngineLog with subscribers that record into locals, then checks what arrived, on
 * which thread and when delivery stops. Delivery happens inside the logging call, so results can
 * be read right after it, or after joining the thread that logged. The log is shared by the whole
 * process, so each test unsubscribes before the locals its subscriber captured go out of scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/EngineLog.h"

using engine::EngineLog;
using engine::LogType;

namespace {
// Must stay a real function with its own stack frame, since the test looks for its name in the
// first line of the captured stack.
[[gnu::noinline]] void LogFromHere() {
    EngineLog::Warning("from-here");
    // Keeps the call above from being the last action: as a tail call it would replace this frame
    // and the name would vanish from the stack.
    asm volatile("");
}
}  // namespace

TEST(EngineLog, SubscriberGetsEntryWithCallerStack) {
    EngineLog::SetEchoToStderr(false);
    std::string text, stack;
    LogType type = LogType::Log;
    int id = EngineLog::Subscribe([&](const std::string& t, const std::string& s, LogType l) {
        text = t;
        stack = s;
        type = l;
    });
    LogFromHere();
    EngineLog::Unsubscribe(id);
    EXPECT_EQ(text, "from-here");
    EXPECT_EQ(type, LogType::Warning);
    // The first frame is the function that logged, not the log machinery.
    ASSERT_FALSE(stack.empty());
    std::string first = stack.substr(0, stack.find('\n'));
    EXPECT_NE(first.find("LogFromHere"), std::string::npos) << stack;
    EXPECT_EQ(stack.find("EngineLog::Dispatch"), std::string::npos) << stack;
    EXPECT_NE(first.find("EngineLog_test.cpp:"), std::string::npos) << stack;
}

TEST(EngineLog, AnyThreadDeliveredOnLoggingThread) {
    EngineLog::SetEchoToStderr(false);
    std::mutex lock;
    std::vector<std::thread::id> seen;
    int id = EngineLog::Subscribe([&](const std::string&, const std::string&, LogType) {
        std::lock_guard<std::mutex> g(lock);
        seen.push_back(std::this_thread::get_id());
    });
    std::thread::id workerId;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        EngineLog::Log("worker");
    });
    worker.join();
    EngineLog::Unsubscribe(id);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], workerId);
}

TEST(EngineLog, SubscriberThatLogsDoesNotRecurseForever) {
    EngineLog::SetEchoToStderr(false);
    int calls = 0;
    int id = EngineLog::Subscribe([&](const std::string&, const std::string&, LogType) {
        ++calls;
        EngineLog::Error("handler failed");
    });
    EngineLog::Log("start");
    EngineLog::Unsubscribe(id);
    // "start" makes the first call, whose Error makes the second; the Error logged from that
    // second call is not delivered.
    EXPECT_EQ(calls, 2);  // the entry and the handler's own report, nothing deeper
}

// Unsubscribing while another thread is inside the subscriber waits for it to leave, so that what the
// subscriber captured may be destroyed right after; a subscriber may also unsubscribe itself.
TEST(EngineLog, UnsubscribeWaitsOutCallsOnOtherThreads) {
    EngineLog::SetEchoToStderr(false);
    std::atomic<bool> inside{false};
    std::atomic<int> calls{0};
    std::atomic<bool> stop{false};
    int id = EngineLog::Subscribe([&](const std::string&, const std::string&, LogType) {
        inside = true;
        ++calls;
        // Widens the time spent inside, so that Unsubscribe is likely to arrive during a call.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        inside = false;
    });
    std::thread logger([&] {
        while (!stop) EngineLog::Log("tick");
    });
    while (calls.load() < 3) std::this_thread::yield();
    EngineLog::Unsubscribe(id);
    EXPECT_FALSE(inside.load());
    const int after = calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The logger thread is still logging during the 20 ms, so an unchanged count shows that
    // delivery ended, not that logging did.
    EXPECT_EQ(calls.load(), after);
    stop = true;
    logger.join();

    int self = 0;
    int selfId = 0;
    // Captured by reference because the id exists only once Subscribe has returned, which is
    // before the first log here.
    selfId = EngineLog::Subscribe([&](const std::string&, const std::string&, LogType) {
        ++self;
        EngineLog::Unsubscribe(selfId);
    });
    EngineLog::Log("once");
    EngineLog::Log("twice");
    EXPECT_EQ(self, 1);
}
