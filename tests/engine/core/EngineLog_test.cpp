#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/EngineLog.h"

using engine::EngineLog;
using engine::LogType;

namespace {
[[gnu::noinline]] void LogFromHere() {
    EngineLog::Warning("from-here");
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
    EXPECT_EQ(calls, 2);  // the entry and the handler's own report, nothing deeper
}
