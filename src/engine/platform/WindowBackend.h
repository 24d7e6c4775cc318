// The SDL window backend: a resizable portrait window, mouse as the primary touch, Escape as the
// back key, focus loss cancelling touches. The renderer is SDL's first accelerated one, unless that
// is OpenGL drawn on the CPU: then SDL's software renderer.
#pragma once

#include <memory>

#include "engine/platform/Backend.h"

namespace engine {

class WindowBackend : public Backend {
public:
    ~WindowBackend() override;
    bool Init(const EngineConfig& config) override;
    void PollEvents() override;
    SDL_Renderer* GetRenderer() const override { return m_renderer; }
    Vec2 GetScreenSize() const override;
    void Present() override;
    float NextFrameTime() override;
    bool IsHeadless() const override { return false; }
    bool ReadScreen(std::vector<uint8_t>& rgba, int& width, int& height) override;
    void Resize(int width, int height) override;
    // SDL's software renderer draws into the window's surface, which keeps its picture.
    bool KeepsFrame() const override { return m_bKeepsFrame; }
    SDL_Window* GetWindow() const { return m_window; }
    // Seconds the last NextFrameTime slept to hold the frame rate (benchmarks).
    double GetLastWaitSeconds() const { return m_fLastWait; }

protected:
    Vec2 ToScreen(int x, int y) const;  // window coordinates to bottom-up output pixels
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    uint64_t m_lastCounter = 0;
    bool m_bVsync = true;
    double m_fLastWait = 0;
    bool m_bKeepsFrame = false;
};

// The platform's window backend: WindowBackend on the desktop, the page's canvas in the browser.
std::unique_ptr<Backend> CreateWindowBackend();

}  // namespace engine
