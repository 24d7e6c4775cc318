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

    // When something that time alone changes needs its next frame (a delayed sequence, a tween, a
    // clock shown on the screen): a still screen sleeps until the earliest request of a frame, an
    // input still wakes it at once. A frame's requests are taken at its end; those made between
    // frames are dropped when the next frame starts (it looks at its waits again).
    static void RequestFrameAt(float gameTime);
    static void RequestFrameIn(float gameSeconds);
    static void RequestFrameInUnscaled(float seconds);
    static void RequestNextFrame();

    // Engine side: advance by a raw (unscaled) frame time, of which `restSeconds` were slept on
    // purpose (not capped: a still screen's rest is not a stall); returns the fixed steps due.
    static int Advance(float rawSeconds, float restSeconds = 0);
    // Unscaled seconds after this frame's start when the earliest requested frame is due (0: the
    // next frame; infinity: nothing asked), and forgets the requests.
    static double TakeFrameDue();
    static void Reset();
};

}  // namespace engine
