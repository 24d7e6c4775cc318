// The null backend: a software renderer on an off-screen surface, a fixed frame time, no events
// of its own (input is scripted through InputState), the dummy audio driver.
#pragma once

#include "engine/platform/Backend.h"

namespace engine {

class HeadlessBackend : public Backend {
public:
    ~HeadlessBackend() override;
    bool Init(const EngineConfig& config) override;
    void PollEvents() override;
    SDL_Renderer* GetRenderer() const override { return m_renderer; }
    Vec2 GetScreenSize() const override;
    void Present() override;
    float NextFrameTime() override { return m_fFrameTime; }
    bool IsHeadless() const override { return true; }
    bool ReadScreen(std::vector<uint8_t>& rgba, int& width, int& height) override;
    void Resize(int width, int height) override;
    bool KeepsFrame() const override { return true; }
    // Kept, not waited for: headless frames follow one another at once (the window's still-screen rest).
    void SetNextFrameDue(double secondsAfterFrameStart) override { m_fNextDue = secondsAfterFrameStart; }
    double GetNextFrameDue() const { return m_fNextDue; }

private:
    void Release();
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    float m_fFrameTime = 1.0f / 60.0f;
    double m_fNextDue = 0;
};

}  // namespace engine
