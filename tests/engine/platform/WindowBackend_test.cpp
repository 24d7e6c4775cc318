// Touchscreen fingers through the window backend (SDL's dummy video driver, events pushed into
// SDL's queue as a touchscreen would send them).
#include "engine/platform/WindowBackend.h"

#include <gtest/gtest.h>

#include "engine/input/Input.h"

using namespace engine;

namespace {

class WindowBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        EngineConfig config;
        config.windowWidth = 200;
        config.windowHeight = 400;
        ASSERT_TRUE(m_backend.Init(config));
        InputState::Get().Clear();
    }
    void TearDown() override { InputState::Get().Clear(); }

    void Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    void Frame() {
        InputState::Get().BeginFrame();
        m_backend.PollEvents();
        InputState::Get().ApplyQueued();
    }

    WindowBackend m_backend;
};

// The first finger on the screen is the primary touch (id 0), whatever SDL numbers it; a second
// finger follows it; once the first has lifted, the next finger down is the primary touch again.
TEST_F(WindowBackendTest, FirstFingerDownIsThePrimaryTouch) {
    Vec2 size = m_backend.GetScreenSize();
    Finger(SDL_FINGERDOWN, 4711, 0.25f, 0.5f);
    Finger(SDL_FINGERDOWN, 99, 0.75f, 0.5f);
    Frame();
    ASSERT_EQ(Input::GetTouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).position, (Vec2{0.25f * size.x, 0.5f * size.y}));
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);

    Finger(SDL_FINGERMOTION, 4711, 0.5f, 0.25f);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).position, (Vec2{0.5f * size.x, 0.75f * size.y}));

    Finger(SDL_FINGERUP, 4711, 0.5f, 0.25f);
    Frame();
    Frame();
    ASSERT_EQ(Input::GetTouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    Finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f);
    Frame();
    ASSERT_EQ(Input::GetTouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    // A finger SDL never reported down moves nothing.
    Finger(SDL_FINGERMOTION, 12345, 0.9f, 0.9f);
    Frame();
    EXPECT_NE(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_NE(Input::GetTouch(1).phase, TouchPhase::Moved);
}

}  // namespace
