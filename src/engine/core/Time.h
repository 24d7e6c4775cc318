// The engine's clocks. The game clock and frame time are scaled by the time scale; the frame
// time is capped at 1/3 s so a stall does not fling everything forward. The clocks are the running
// engine's (EngineState); the wall clock is the process's.
#pragma once

#include <cstdint>

namespace engine {

class Time {
public:
    static constexpr float MAX_FRAME_TIME = 1.0f / 3.0f;
    static constexpr float FIXED_STEP = 0.02f;  // 50 Hz

    static float GetTime();       // game clock at the start of this frame
    static float GetDeltaTime();  // game seconds since the previous frame
    static float GetUnscaledDeltaTime();
    static float GetFixedDeltaTime() { return FIXED_STEP; }
    static int32_t GetFrameCount();
    static float GetTimeScale();
    static void SetTimeScale(float scale);
    // Wall time since start-up, on a monotonic clock, unscaled.
    static double GetRealtimeSinceStartup();

    // Engine side: advance by a raw (unscaled) frame time; returns the number of fixed steps due.
    static int Advance(float rawSeconds);
    static void Reset();
};

}  // namespace engine
