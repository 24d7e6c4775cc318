// Work off the game's own code path: on a thread of its own where the platform runs threads (the
// desktop), and in the browser build, which runs without threads, in passes run from the frame loop
// (an engine update hook) that never block. Stop and the destructor wait for a pass in progress.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace engine {

class Worker {
public:
    Worker();
    ~Worker();  // stops
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Runs `pass` at once and then every `period` until Stop.
    void StartPeriodic(std::chrono::milliseconds period, std::function<void()> pass);
    // Runs `done` once after `delay`, unless Stop comes first.
    void StartDelayed(std::chrono::milliseconds delay, std::function<void()> done);
    // Ends the periodic passes or drops the delayed call; waits for one in progress.
    void Stop();
    bool IsRunning() const;

    // True when the work runs on threads (then it may run on another thread than the caller's).
    static bool UsesThreads();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace engine
