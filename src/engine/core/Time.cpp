#include "engine/core/Time.h"

#include <algorithm>
#include <chrono>

namespace engine {

namespace {
const auto s_start = std::chrono::steady_clock::now();
}

double Time::GetRealtimeSinceStartup() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s_start).count();
}

int Time::Advance(float rawSeconds) {
    float raw = std::clamp(rawSeconds, 0.0f, MAX_FRAME_TIME);
    s_fUnscaledDeltaTime = raw;
    s_fDeltaTime = raw * s_fTimeScale;
    s_fTime += s_fDeltaTime;
    ++s_nFrameCount;
    s_fFixedAccumulator += s_fDeltaTime;
    int steps = 0;
    while (s_fFixedAccumulator >= FIXED_STEP && steps < 20) {
        s_fFixedAccumulator -= FIXED_STEP;
        ++steps;
    }
    if (steps == 20) s_fFixedAccumulator = 0;
    return steps;
}

void Time::Reset() {
    s_fTime = 0;
    s_fDeltaTime = 0;
    s_fUnscaledDeltaTime = 0;
    s_fTimeScale = 1;
    s_fFixedAccumulator = 0;
    s_nFrameCount = 0;
}

}  // namespace engine
