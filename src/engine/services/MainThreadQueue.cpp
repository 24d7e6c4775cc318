#include "engine/services/MainThreadQueue.h"

#include <SDL.h>

#include <atomic>
#include <deque>
#include <exception>
#include <mutex>

#include "engine/core/EngineLog.h"
#include "engine/core/Guard.h"

namespace engine {

namespace {

struct QueueState {
    std::mutex lock;
    std::deque<std::function<void()>> actions;
};

QueueState& State() {
    static QueueState s_state;
    return s_state;
}

// Static initialisers run on the thread that starts the process.
std::atomic<std::thread::id> s_mainThread{std::this_thread::get_id()};

}  // namespace

void MainThreadQueue::Post(std::function<void()> action) {
    if (!action) return;
    QueueState& state = State();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.actions.push_back(std::move(action));
    }
    // A still screen's frame loop sleeps in SDL's event wait: an event of no meaning ends it, so
    // that the action runs in the next frame.
    if (!IsMainThread() && SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event wake{};
        wake.type = SDL_USEREVENT;
        SDL_PushEvent(&wake);
    }
}

void MainThreadQueue::RunOnMainThread(std::function<void()> action) {
    if (!action) return;
    if (!IsMainThread()) {
        Post(std::move(action));
        return;
    }
    Guard::Run("MainThreadQueue: an action", action);
}

std::size_t MainThreadQueue::Drain() {
    QueueState& state = State();
    {
        // Most frames have nothing queued: no batch then (an empty deque still allocates).
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.actions.empty()) return 0;
    }
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        batch.swap(state.actions);
    }
    for (auto& action : batch) {
        Guard::Run("MainThreadQueue: an action", action);
    }
    return batch.size();
}

std::size_t MainThreadQueue::PendingCount() {
    QueueState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.actions.size();
}

void MainThreadQueue::Clear() {
    std::deque<std::function<void()>> dropped;
    QueueState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    dropped.swap(state.actions);
}

bool MainThreadQueue::IsMainThread() { return std::this_thread::get_id() == s_mainThread.load(); }

void MainThreadQueue::BindToCurrentThread() { s_mainThread.store(std::this_thread::get_id()); }

std::thread::id MainThreadQueue::GetMainThreadId() { return s_mainThread.load(); }

}  // namespace engine
