#include "engine/core/Time.h"

#include <algorithm>
#include <chrono>

#include "engine/core/EngineState.h"

namespace engine {

namespace {
const auto s_start = std::chrono::steady_clock::now();

struct Clocks {
    float time = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    float fixedAccumulator = 0;
    int32_t frameCount = 0;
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

int Time::Advance(float rawSeconds) {
    Clocks& c = State();
    float raw = std::clamp(rawSeconds, 0.0f, MAX_FRAME_TIME);
    c.unscaledDeltaTime = raw;
    c.deltaTime = raw * c.timeScale;
    c.time += c.deltaTime;
    ++c.frameCount;
    c.fixedAccumulator += c.deltaTime;
    int steps = 0;
    while (c.fixedAccumulator >= FIXED_STEP && steps < 20) {
        c.fixedAccumulator -= FIXED_STEP;
        ++steps;
    }
    if (steps == 20) c.fixedAccumulator = 0;
    return steps;
}

void Time::Reset() { State() = Clocks{}; }

}  // namespace engine
