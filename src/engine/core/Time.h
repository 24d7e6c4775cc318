// The engine's clocks. The game clock and frame time are scaled by the time scale; the frame
// time is capped at 1/3 s so a stall does not fling everything forward.
#pragma once

#include <cstdint>

namespace engine {

class Time {
public:
    static constexpr float MAX_FRAME_TIME = 1.0f / 3.0f;
    static constexpr float FIXED_STEP = 0.02f;  // 50 Hz

    static float GetTime() { return s_fTime; }            // game clock at the start of this frame
    static float GetDeltaTime() { return s_fDeltaTime; }  // game seconds since the previous frame
    static float GetUnscaledDeltaTime() { return s_fUnscaledDeltaTime; }
    static float GetFixedDeltaTime() { return FIXED_STEP; }
    static int32_t GetFrameCount() { return s_nFrameCount; }
    static float GetTimeScale() { return s_fTimeScale; }
    static void SetTimeScale(float scale) { s_fTimeScale = scale < 0 ? 0 : scale; }
    // Wall time since start-up, on a monotonic clock, unscaled.
    static double GetRealtimeSinceStartup();

    // Engine side: advance by a raw (unscaled) frame time; returns the number of fixed steps due.
    static int Advance(float rawSeconds);
    static void Reset();

private:
    static inline float s_fTime = 0;
    static inline float s_fDeltaTime = 0;
    static inline float s_fUnscaledDeltaTime = 0;
    static inline float s_fTimeScale = 1;
    static inline float s_fFixedAccumulator = 0;
    static inline int32_t s_nFrameCount = 0;
};

}  // namespace engine
