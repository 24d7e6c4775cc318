// The worker on a thread of its own; a stop request wakes it from its wait.
#include "engine/platform/Worker.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace engine {

// The thread uses this through a raw pointer, which holds because ~Worker joins it before the
// state goes. bStopRequested is read and written under lock.
struct Worker::State {
    std::mutex lock;
    std::condition_variable wake;
    bool bStopRequested = false;
    std::thread thread;
};

Worker::Worker() : m_state(std::make_unique<State>()) {}
Worker::~Worker() { Stop(); }

bool Worker::UsesThreads() { return true; }

// Stays true after a delayed call has finished, until Stop joins the thread.
bool Worker::IsRunning() const { return m_state->thread.joinable(); }

void Worker::StartPeriodic(std::chrono::milliseconds period, std::function<void()> pass) {
    Stop();
    State* state = m_state.get();
    state->thread = std::thread([state, period, pass = std::move(pass)] {
        std::unique_lock<std::mutex> guard(state->lock);
        while (!state->bStopRequested) {
            // Unlocked during the pass, so Stop can set the flag meanwhile; the wait's predicate
            // then sees it at once, though the notify came while nobody waited.
            guard.unlock();
            pass();
            guard.lock();
            // The period counts from the end of a pass: with 1000 ms and a pass of 300 ms, passes
            // start about 1300 ms apart.
            state->wake.wait_for(guard, period, [state] { return state->bStopRequested; });
        }
    });
}

void Worker::StartDelayed(std::chrono::milliseconds delay, std::function<void()> done) {
    Stop();
    State* state = m_state.get();
    state->thread = std::thread([state, delay, done = std::move(done)] {
        {
            std::unique_lock<std::mutex> guard(state->lock);
            // True means a stop was requested, and done is never called; a timeout gives false and
            // falls through to it.
            if (state->wake.wait_for(guard, std::max(delay, std::chrono::milliseconds(0)),
                                     [state] { return state->bStopRequested; }))
                return;
        }
        done();
    });
}

// Returns only once a running pass or done has finished. It must not be called from inside either,
// as a thread cannot join itself.
void Worker::Stop() {
    if (!m_state->thread.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->bStopRequested = true;
    }
    m_state->wake.notify_all();
    m_state->thread.join();
    std::lock_guard<std::mutex> guard(m_state->lock);
    // Cleared for the next start, whose thread would otherwise end at once.
    m_state->bStopRequested = false;
}

}  // namespace engine
