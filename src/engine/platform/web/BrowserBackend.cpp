// The window backend on the page's canvas. SDL's browser driver sizes the canvas's backing store
// to its CSS size times the device pixel ratio (the window is resizable and high-DPI) and follows
// the page's resizes; frames are paced by the browser's animation frames, so the frame time is
// measured and never waited for.
#include <emscripten.h>

#include "engine/platform/WindowBackend.h"

namespace engine {

namespace {

class BrowserBackend : public WindowBackend {
public:
    bool Init(const EngineConfig& config) override {
        if (!WindowBackend::Init(config)) return false;
        EM_ASM({
            if (Module['onGameWindow']) Module['onGameWindow']();
        });
        return true;
    }

    float NextFrameTime() override {
        uint64_t now = SDL_GetPerformanceCounter();
        double seconds =
            static_cast<double>(now - m_lastCounter) / static_cast<double>(SDL_GetPerformanceFrequency());
        m_lastCounter = now;
        return static_cast<float>(seconds);
    }

    void Present() override {
        WindowBackend::Present();
        if (!m_bFirstPresented) {
            m_bFirstPresented = true;
            EM_ASM({
                if (Module['onFirstFrame']) Module['onFirstFrame']();
            });
        }
    }

private:
    bool m_bFirstPresented = false;
};

}  // namespace

std::unique_ptr<Backend> CreateWindowBackend() { return std::make_unique<BrowserBackend>(); }

}  // namespace engine
