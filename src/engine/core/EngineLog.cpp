#include "engine/core/EngineLog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <boost/stacktrace.hpp>

#include "engine/core/Guard.h"

namespace engine {

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error:
            return "Error";
        case LogType::Assert:
            return "Assert";
        case LogType::Warning:
            return "Warning";
        case LogType::Log:
            return "Log";
        case LogType::Exception:
            return "Exception";
    }
    return "Unknown";
}

namespace {

// One subscriber and the calls to it in progress, so that unsubscribing can wait them out.
struct Slot {
    explicit Slot(EngineLog::Subscriber f) : fn(std::move(f)) {}
    EngineLog::Subscriber fn;
    std::atomic<int> calls{0};
    std::atomic<bool> removed{false};
};

struct LogState {
    std::shared_mutex lock;
    struct Entry {
        std::shared_ptr<Slot> subscriber;
        uint32_t stackLevels = EngineLog::ALL_LEVELS;
    };
    std::map<int, Entry> subscribers;
    int nextId = 1;
    std::atomic<bool> echo{true};
    std::atomic<int> echoLevel{3};  // warnings and worse; info entries stay quiet
    std::mutex frameCacheLock;
    std::unordered_map<const void*, std::string> frameCache;
};

LogState& State() {
    static LogState* state = new LogState();  // never destroyed: logging may happen during exit
    return *state;
}

// Echo order of severity: Exception and Error first, then Assert, Warning, Log.
int Severity(LogType type) {
    switch (type) {
        case LogType::Exception:
            return 0;
        case LogType::Error:
            return 1;
        case LogType::Assert:
            return 2;
        case LogType::Warning:
            return 3;
        case LogType::Log:
            return 4;
    }
    return 4;
}

thread_local int t_dispatchDepth = 0;
// The subscribers this thread is inside (a subscriber may log, or unsubscribe itself).
thread_local std::vector<const Slot*> t_inside;

const std::string& FrameText(const boost::stacktrace::frame& frame) {
    auto& state = State();
    std::lock_guard<std::mutex> guard(state.frameCacheLock);
    auto it = state.frameCache.find(frame.address());
    if (it != state.frameCache.end()) return it->second;
    std::string line = frame.name();
    if (line.empty()) line = "??";
    std::string file = frame.source_file();
    if (!file.empty()) line += " (at " + file + ":" + std::to_string(frame.source_line()) + ")";
    return state.frameCache.emplace(frame.address(), std::move(line)).first->second;
}

}  // namespace

int EngineLog::Subscribe(Subscriber subscriber) {
    auto& state = State();
    std::unique_lock guard(state.lock);
    int id = state.nextId++;
    state.subscribers[id] = {std::make_shared<Slot>(std::move(subscriber)), ALL_LEVELS};
    return id;
}

void EngineLog::Unsubscribe(int id) {
    auto& state = State();
    std::shared_ptr<Slot> slot;
    {
        std::unique_lock guard(state.lock);
        auto it = state.subscribers.find(id);
        if (it == state.subscribers.end()) return;
        slot = std::move(it->second.subscriber);
        state.subscribers.erase(it);
    }
    // Once this returns the subscriber is not running on another thread and will not be called
    // again, so that whatever it captured may go. Its calls on this thread (it unsubscribed itself)
    // are left to finish.
    slot->removed.store(true);
    const int own = static_cast<int>(std::count(t_inside.begin(), t_inside.end(), slot.get()));
    while (slot->calls.load() > own) std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void EngineLog::SetStackLevels(int id, uint32_t levelMask) {
    auto& state = State();
    std::unique_lock guard(state.lock);
    if (auto it = state.subscribers.find(id); it != state.subscribers.end()) it->second.stackLevels = levelMask;
}

void EngineLog::SetEchoToStderr(bool echo) { State().echo = echo; }
void EngineLog::SetEchoLevel(LogType least) { State().echoLevel = Severity(least); }

std::string EngineLog::CaptureStack(int skip) {
    boost::stacktrace::stacktrace trace(static_cast<std::size_t>(skip) + 1, 64);
    std::string out;
    for (const auto& frame : trace) {
        out += FrameText(frame);
        out += '\n';
    }
    return out;
}

void EngineLog::Write(LogType type, std::string_view text) { Dispatch(type, text); }

void EngineLog::Dispatch(LogType type, std::string_view text) {
    auto& state = State();
    if (state.echo && Severity(type) <= state.echoLevel) {
        std::fprintf(stderr, "[%s] %.*s\n", LogTypeName(type), static_cast<int>(text.size()), text.data());
    }
    std::vector<std::shared_ptr<Slot>> targets;
    bool needStack = false;
    {
        std::shared_lock guard(state.lock);
        if (state.subscribers.empty()) return;
        targets.reserve(state.subscribers.size());
        for (auto& [id, entry] : state.subscribers) {
            targets.push_back(entry.subscriber);
            needStack = needStack || (entry.stackLevels & LevelBit(type)) != 0;
        }
    }
    // A subscriber that logs while handling an entry would feed itself; one nested level is
    // delivered (so a handler's own error report is seen), deeper ones are dropped.
    if (t_dispatchDepth > 1) return;
    ++t_dispatchDepth;

    // Cut every frame up to and including the dispatch frame, so the stack starts at the caller.
    std::string stack;
    if (needStack) {
        boost::stacktrace::stacktrace trace(0, 64);
        bool found = false;
        std::string full;
        for (const auto& frame : trace) {
            const std::string& line = FrameText(frame);
            if (!found) {
                if (line.find(DISPATCH_MARKER) != std::string::npos) found = true;
                continue;
            }
            // Skip the public wrappers (Write, Log, Error ...) sitting above Dispatch.
            if (stack.empty() && line.rfind("engine::EngineLog::", 0) == 0) continue;
            stack += line;
            stack += '\n';
        }
        if (!found) {
            for (const auto& frame : trace) {
                full += FrameText(frame);
                full += '\n';
            }
            stack = std::move(full);
        }
    }
    std::string message(text);
    for (auto& sub : targets) {
        // Counted before the removal check, so that an Unsubscribe either sees this call or this
        // call sees the removal.
        sub->calls.fetch_add(1);
        if (sub->removed.load()) {
            sub->calls.fetch_sub(1);
            continue;
        }
        t_inside.push_back(sub.get());
        // Subscribers guard themselves; a throw escaping one must not stop the others (and is not
        // logged: that would come back here).
        std::string ignored;
        Guard::Try([&] { sub->fn(message, stack, type); }, ignored);
        t_inside.pop_back();
        sub->calls.fetch_sub(1);
    }
    --t_dispatchDepth;
}

}  // namespace engine
