/*
 * Runs the engine inside the test process and drives it frame by frame. SetUp builds it on a
 * temporary data folder and TearDown shuts it down. The touch and key methods queue a scripted
 * event and then step one frame, so that successive events fall in separate frames, and ReadScreen
 * or ScreenPixel fetches the picture afterwards.
 */
#include "support/HeadlessFixture.h"

#include "engine/core/EngineLog.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"

namespace testsupport {

using engine::InputState;
using engine::Vec2;

void HeadlessFixture::SetUp() {
    m_config.headless = true;
    engine::Platform::SetDataFolder(m_dataDir.Path());
    // The quit request is static state, so one left by an earlier test would carry over into this
    // engine.
    engine::Platform::ClearQuit();
    m_engine = std::make_unique<engine::Engine>(m_config);
    ASSERT_TRUE(m_engine->IsReady());
}

void HeadlessFixture::TearDown() {
    if (m_engine) m_engine->Shutdown();
    m_engine.reset();
    engine::Platform::ClearQuit();
}

void HeadlessFixture::Step(int frames) {
    for (int i = 0; i < frames; ++i) m_engine->RunFrame();
}

void HeadlessFixture::StepSeconds(float seconds) {
    float end = engine::Time::GetTime() + seconds;
    // Caps the wait at 100000 frames, so a game clock that stands still cannot hang the test.
    int guard = 0;
    while (engine::Time::GetTime() < end && guard++ < 100000) Step();
}

namespace {
void Queue(InputState::ScriptKind kind, Vec2 pos, engine::KeyCode key = engine::KeyCode::None) {
    InputState::Get().Enqueue({kind, pos, key, 0});
}
}  // namespace

void HeadlessFixture::TouchDown(Vec2 pos) {
    Queue(InputState::ScriptKind::Down, pos);
    Step();
}

void HeadlessFixture::TouchMove(Vec2 pos) {
    Queue(InputState::ScriptKind::Move, pos);
    Step();
}

void HeadlessFixture::TouchUp(Vec2 pos) {
    Queue(InputState::ScriptKind::Up, pos);
    Step();
}

void HeadlessFixture::Tap(Vec2 pos) {
    TouchDown(pos);
    TouchUp(pos);
}

void HeadlessFixture::Drag(Vec2 from, Vec2 to, int frames, bool release) {
    TouchDown(from);
    // Starting at 1 makes the last move land exactly on `to`: 4 frames give 0.25, 0.5, 0.75 and 1.
    for (int i = 1; i <= frames; ++i) TouchMove(engine::Lerp(from, to, static_cast<float>(i) / frames));
    if (release) TouchUp(to);
}

void HeadlessFixture::PressKey(engine::KeyCode key) {
    Queue(InputState::ScriptKind::KeyDown, {}, key);
    Step();
    Queue(InputState::ScriptKind::KeyUp, {}, key);
    Step();
}

bool HeadlessFixture::ReadScreen(std::vector<uint8_t>& rgba, int& width, int& height) {
    return m_engine->GetBackend().ReadScreen(rgba, width, height);
}

engine::Color32 HeadlessFixture::ScreenPixel(int x, int yFromBottom) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadScreen(rgba, w, h) || x < 0 || x >= w || yFromBottom < 0 || yFromBottom >= h) return {};
    // Rows are stored from the top, so y is flipped: at height 1280, yFromBottom 0 reads row 1279.
    // Each pixel takes 4 bytes.
    const uint8_t* p = rgba.data() + (static_cast<std::size_t>(h - 1 - yFromBottom) * w + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace testsupport
