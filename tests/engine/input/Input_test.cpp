/*
 * Feeds pointer, finger and key events into InputState and reads the outcome through Input, as
 * game code would. The state is shared between tests, so each one clears it first. BeginFrame
 * marks the frame boundary: events sent after it belong to that frame, and phases, deltas and
 * button edges are read relative to it.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"

using namespace engine;

// A press and a release that arrive within one frame (a quick click) are both seen: the touch
// begins in that frame and ends in the next.
TEST(Input, QuickClickWithinOneFrameIsSeenAsPressThenRelease) {
    auto& state = InputState::Get();
    state.Clear();
    state.BeginFrame();
    state.PointerDown(0, {10, 20});
    state.PointerUp(0, {12, 20});
    ASSERT_EQ(Input::GetTouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    state.BeginFrame();
    ASSERT_EQ(Input::GetTouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, (Vec2{12, 20}));
    // The release position counts as movement in the frame where the touch ends: from x 10 to x 12
    // gives 2.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vec2{2, 0}));
    state.BeginFrame();
    EXPECT_EQ(Input::GetTouchCount(), 0);
}

TEST(Input, TouchPhasesAcrossFramesAndFocusLoss) {
    auto& state = InputState::Get();
    state.Clear();
    state.BeginFrame();
    state.PointerDown(0, {0, 0});
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    state.BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    // A move changes the phase at once, without another BeginFrame, and the delta is measured from
    // the position at (0, 0).
    state.PointerMove({5, 7});
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vec2{5, 7}));
    state.FingerDown(3, {100, 100});
    EXPECT_EQ(Input::GetTouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);  // the primary touch stays first
    state.BeginFrame();
    // A canceled touch stays readable for the rest of this frame and also releases the mouse
    // button, so code that tracks a press sees it end. The next BeginFrame drops it.
    state.CancelAll();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    state.BeginFrame();
    EXPECT_EQ(Input::GetTouchCount(), 0);
    state.Key(KeyCode::Escape, true);
    // Puts the press and the release in different frames, so the key-up seen below comes from the
    // release alone.
    state.BeginFrame();
    state.Key(KeyCode::Escape, false);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    state.Clear();
}
