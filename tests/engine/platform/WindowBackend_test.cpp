// Touchscreen fingers through the window backend (SDL's dummy video driver, events pushed into
// SDL's queue as a touchscreen would send them); the frame pacing of a still screen; what a
// present sends to the window.
#include "engine/platform/WindowBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/render/DrawList.h"
#include "support/TempDir.h"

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

// How long a frame waits for the next: a 60th of a second while frames present or something asks
// for the very next frame; after two frames in a row without a present, until the next frame that
// something asked for is due, at most MAX_REST_SECONDS.
TEST(WindowBackendFrameInterval, AStillScreenRestsUntilTheNextFrameIsDue) {
    constexpr double FRAME = 1.0 / 60.0, NONE = std::numeric_limits<double>::infinity();
    struct Case {
        int stillFrames;
        double due;
        double interval;
    };
    const Case cases[] = {
        {0, NONE, FRAME},  {1, NONE, FRAME},   {2, NONE, WindowBackend::MAX_REST_SECONDS},
        {2, 0, FRAME},     {2, 0.001, FRAME},  {40, 0.2, 0.2},
        {2, 3.0, WindowBackend::MAX_REST_SECONDS}, {5, -1, FRAME}, {2, std::nan(""), FRAME},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(WindowBackend::FrameInterval(c.stillFrames, c.due), c.interval)
            << c.stillFrames << " still frames, due " << c.due;
}

// A still screen sleeps until the frame asked for (never less: the rest does not end early); a
// frame that presents brings back 60 a second; an event queued while the screen rests ends the
// wait at once and reaches the very next PollEvents. The bounds on the clock are loose on purpose:
// only a sleep that never ends early is taken at its word.
TEST_F(WindowBackendTest, AStillScreenRestsUntilItIsDueAndAnEventWakesIt) {
    constexpr double NONE = std::numeric_limits<double>::infinity();
    Frame();
    m_backend.SetNextFrameDue(NONE);
    m_backend.NextFrameTime();
    struct Step {
        bool present;
        double due;          // of the next frame, set during this one
        int stillFrames;     // counted by the NextFrameTime after it
        double minSeconds;   // that frame's time at least
    };
    const Step steps[] = {{true, NONE, 0, 0},   {false, NONE, 1, 0}, {false, 0.12, 2, 0.12 - 0.0015},
                          {false, 0, 3, 0},     {true, 0.3, 0, 0},   {false, 0.3, 1, 0},
                          {false, 0.08, 2, 0.08 - 0.0015}};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        Frame();
        if (steps[i].present) m_backend.Present();
        m_backend.SetNextFrameDue(steps[i].due);
        const float seconds = m_backend.NextFrameTime();
        EXPECT_EQ(m_backend.GetStillFrames(), steps[i].stillFrames) << "step " << i;
        EXPECT_GE(seconds, steps[i].minSeconds) << "step " << i;
        EXPECT_LE(m_backend.GetLastRestSeconds(), seconds) << "step " << i;
    }

    // Nothing due: without the touch this would rest MAX_REST_SECONDS.
    Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
    m_backend.SetNextFrameDue(NONE);
    m_backend.NextFrameTime();
    EXPECT_GE(m_backend.GetStillFrames(), WindowBackend::STILL_FRAMES_BEFORE_RESTING);
    EXPECT_LT(m_backend.GetLastWaitSeconds(), WindowBackend::MAX_REST_SECONDS * 0.6)
        << "the queued touch did not end the wait";
    Frame();
    EXPECT_EQ(Input::GetTouchCount(), 1) << "the touch did not reach the frame after the wait";
}

// On a screen that keeps its picture a partly redrawn frame sends only the redrawn area to the
// window; a full redraw sends the whole screen.
TEST_F(WindowBackendTest, APartlyRedrawnFrameSendsOnlyTheRedrawnArea) {
    ASSERT_TRUE(m_backend.KeepsFrame()) << "the dummy driver's window gives SDL's software renderer";
    SDL_Renderer* renderer = m_backend.GetRenderer();
    const Vec2 size = m_backend.GetScreenSize();
    DrawList::Invalidate();
    const SDL_FRect box{20, 30, 40, 10};
    const auto frame = [&](SDL_Color color) {
        DrawList::BeginFrame(renderer, size, true);
        DrawList::Fill(renderer, nullptr, {20, 40, 60, 255}, SDL_BLENDMODE_NONE);
        DrawList::Fill(renderer, &box, color, SDL_BLENDMODE_NONE);
        const bool drawn = DrawList::EndFrame();
        if (drawn) m_backend.Present();
        return drawn;
    };
    ASSERT_TRUE(frame({250, 0, 0, 255}));
    EXPECT_EQ(m_backend.GetLastPresentPixels(), static_cast<int64_t>(size.x) * static_cast<int64_t>(size.y));
    ASSERT_TRUE(frame({0, 250, 0, 255}));
    const SDL_Rect damage = DrawList::GetLastDamage();
    const SDL_Rect inner{20, 30, 40, 10};
    SDL_Rect covered{};
    ASSERT_TRUE(SDL_IntersectRect(&damage, &inner, &covered));
    EXPECT_TRUE(SDL_RectEquals(&covered, &inner)) << "the redrawn area holds the changed box";
    EXPECT_EQ(m_backend.GetLastPresentPixels(), static_cast<int64_t>(damage.w) * damage.h);
    EXPECT_LT(m_backend.GetLastPresentPixels(), 50 * 20);
    EXPECT_FALSE(frame({0, 250, 0, 255}));
    DrawList::Invalidate();
    ASSERT_TRUE(frame({0, 250, 0, 255}));
    EXPECT_EQ(m_backend.GetLastPresentPixels(), static_cast<int64_t>(size.x) * static_cast<int64_t>(size.y));
}

}  // namespace

namespace {

// OpenGL is created to be asked what draws only where a graphics processor may answer: a device
// node of one, or drawing in the X server; the environment's word for software drawing wins
// over the nodes.
TEST(WindowBackendRenderer, OpenGlIsTriedOnlyWhereAGraphicsDeviceMayDraw) {
    struct Case {
        const char* what;
        std::vector<std::string> nodes;  // files under the device folder
        const char* alwaysSoftware;
        const char* alwaysIndirect;
        bool mayDrawOnGpu;
    };
    const Case cases[] = {
        {"no device nodes at all", {}, nullptr, nullptr, false},
        {"other devices only", {"null", "dri/by-path-x", "nvme0"}, nullptr, nullptr, false},
        {"a render node", {"dri/renderD128"}, nullptr, nullptr, true},
        {"a card node", {"dri/card0"}, nullptr, nullptr, true},
        {"NVIDIA's driver", {"nvidiactl", "nvidia0"}, nullptr, nullptr, true},
        {"software asked for", {"dri/renderD128"}, "1", nullptr, false},
        {"software set to 0", {"dri/renderD128"}, "0", nullptr, true},
        {"drawn in the X server", {}, nullptr, "1", true},
        {"indirect set empty", {}, nullptr, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dev;
        for (const std::string& node : c.nodes) {
            std::filesystem::create_directories(std::filesystem::path(dev.File(node)).parent_path());
            testsupport::WriteFile(dev.File(node), "");
        }
        EXPECT_EQ(WindowBackend::MayDrawOnGpu(dev.Path(), c.alwaysSoftware, c.alwaysIndirect), c.mayDrawOnGpu);
    }
    EXPECT_FALSE(WindowBackend::MayDrawOnGpu("/nonexistent-device-folder", nullptr, nullptr));
}

}  // namespace
