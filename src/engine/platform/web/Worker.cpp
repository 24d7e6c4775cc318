// The worker in the browser build: passes from the frame loop, timed by the engine's real clock.
// A pass runs on the main thread between frames, so Stop never has one in progress to wait for.
#include "engine/platform/Worker.h"

#include "engine/core/Engine.h"

namespace engine {

struct Worker::State {
    int nHook = 0;
    std::chrono::milliseconds period{0};
    std::chrono::steady_clock::time_point due;
    std::function<void()> work;
};

Worker::Worker() : m_state(std::make_unique<State>()) {}
Worker::~Worker() { Stop(); }

bool Worker::UsesThreads() { return false; }

bool Worker::IsRunning() const { return static_cast<bool>(m_state->work); }

void Worker::StartPeriodic(std::chrono::milliseconds period, std::function<void()> pass) {
    Stop();
    State* state = m_state.get();
    state->period = period;
    state->work = std::move(pass);
    state->work();
    state->due = std::chrono::steady_clock::now() + period;
    if (Engine* engine = Engine::Get()) {
        state->nHook = engine->AddUpdateHook([state] {
            auto now = std::chrono::steady_clock::now();
            if (now < state->due) return;
            state->due = now + state->period;
            state->work();
        });
    }
}

void Worker::StartDelayed(std::chrono::milliseconds delay, std::function<void()> done) {
    Stop();
    State* state = m_state.get();
    state->work = std::move(done);
    state->due = std::chrono::steady_clock::now() + delay;
    Engine* engine = Engine::Get();
    if (!engine) return;
    // The hook stays (idle once the call has run) until Stop: removing it from inside would
    // destroy it while it runs.
    state->nHook = engine->AddUpdateHook([state] {
        if (!state->work || std::chrono::steady_clock::now() < state->due) return;
        std::function<void()> work = std::move(state->work);
        state->work = nullptr;
        work();
    });
}

void Worker::Stop() {
    State* state = m_state.get();
    if (state->nHook != 0) {
        if (Engine* engine = Engine::Get()) engine->RemoveUpdateHook(state->nHook);
        state->nHook = 0;
    }
    state->work = nullptr;
}

}  // namespace engine
