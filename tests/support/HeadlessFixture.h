// A headless engine for tests: software renderer at 720 x 1280, a fixed frame time, a temporary
// data folder, dummy audio and scripted input. Touches are given in screen pixels (bottom-left
// origin, y up).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "game/app/GameConfig.h"
#include "support/TempDir.h"

namespace testsupport {

class HeadlessFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    engine::Engine& GetEngine() { return *m_engine; }
    engine::Scene& GetScene() { return m_engine->GetScene(); }
    const std::string& DataDir() const { return m_dataDir.Path(); }

    void Step(int frames = 1);
    // Steps until the game clock has advanced by `seconds`.
    void StepSeconds(float seconds);

    void TouchDown(engine::Vec2 pos);
    void TouchMove(engine::Vec2 pos);
    void TouchUp(engine::Vec2 pos);
    // Down, one frame, up, one frame.
    void Tap(engine::Vec2 pos);
    // Down at `from`, `frames` frames of even movement to `to`, then up (one frame between each).
    void Drag(engine::Vec2 from, engine::Vec2 to, int frames, bool release = true);
    void PressKey(engine::KeyCode key);

    // The current screen as RGBA rows from the top.
    bool ReadScreen(std::vector<uint8_t>& rgba, int& width, int& height);
    engine::Color32 ScreenPixel(int x, int yFromBottom);

    // Engine configuration used by SetUp (the game's); fixtures may change it in their constructor.
    engine::EngineConfig m_config = GameConfig::MakeEngineConfig();

private:
    TempDir m_dataDir;
    std::unique_ptr<engine::Engine> m_engine;
};

}  // namespace testsupport
