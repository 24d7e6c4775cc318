/*
 * Turns raw frame durations into a scaled game clock, an unscaled frame time and a number of fixed
 * steps, and collects requests for the next frame. Advance opens a frame and forgets older
 * requests; those made afterwards keep only the earliest due time until TakeFrameDue hands it over
 * and clears it.
 */
#include "engine/core/Time.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "engine/core/EngineState.h"

namespace engine {

namespace {
// Belongs to the process, so Reset leaves the wall clock running.
const auto s_start = std::chrono::steady_clock::now();

struct Clocks {
    float time = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    float fixedAccumulator = 0;
    int32_t frameCount = 0;
    double frameDue = std::numeric_limits<double>::infinity();  // unscaled, after the frame's start
};

Clocks& State() { return EngineState::Current().Get<Clocks>(); }
}  // namespace

float Time::GetTime() { return State().time; }
float Time::GetDeltaTime() { return State().deltaTime; }
float Time::GetUnscaledDeltaTime() { return State().unscaledDeltaTime; }
int32_t Time::GetFrameCount() { return State().frameCount; }
float Time::GetTimeScale() { return State().timeScale; }
void Time::SetTimeScale(float scale) { State().timeScale = scale < 0 ? 0 : scale; }

double Time::GetRealtimeSinceStartup() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s_start).count();
}

void Time::RequestFrameInUnscaled(float seconds) {
    Clocks& c = State();
    // The earliest request wins, and a time already past counts as 0, the next frame.
    c.frameDue = std::min(c.frameDue, static_cast<double>(std::max(seconds, 0.0f)));
}

void Time::RequestFrameIn(float gameSeconds) {
    // A stopped game clock never reaches a time of its own: nothing is due.
    const float scale = State().timeScale;
    if (scale > 0) RequestFrameInUnscaled(gameSeconds / scale);
}

void Time::RequestFrameAt(float gameTime) { RequestFrameIn(gameTime - State().time); }

void Time::RequestNextFrame() { State().frameDue = 0; }

double Time::TakeFrameDue() {
    Clocks& c = State();
    return std::exchange(c.frameDue, std::numeric_limits<double>::infinity());
}

int Time::Advance(float rawSeconds, float restSeconds) {
    Clocks& c = State();
    const float rest = std::clamp(restSeconds, 0.0f, std::max(rawSeconds, 0.0f));
    // Only the part not slept is capped: 2.5 s raw with 2.0 s of rest gives 0.333 + 2.0.
    float raw = std::clamp(rawSeconds - rest, 0.0f, MAX_FRAME_TIME) + rest;
    c.unscaledDeltaTime = raw;
    c.deltaTime = raw * c.timeScale;
    c.time += c.deltaTime;
    ++c.frameCount;
    c.frameDue = std::numeric_limits<double>::infinity();  // this frame's requests are its own
    c.fixedAccumulator += c.deltaTime;
    int steps = 0;
    while (c.fixedAccumulator >= FIXED_STEP && steps < 20) {
        c.fixedAccumulator -= FIXED_STEP;
        ++steps;
    }
    // At the limit the backlog is dropped, so a long frame does not burden the following ones with
    // catch-up steps.
    if (steps == 20) c.fixedAccumulator = 0;
    return steps;
}

void Time::Reset() { State() = Clocks{}; }

}  // namespace engine
