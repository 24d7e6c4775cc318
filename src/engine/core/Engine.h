// The engine: SDL and its satellite libraries, a backend, the scene, and the frame loop.
//
// One frame (RunFrame):
//   1. platform events into this frame's input state
//   2. clocks: frame time (capped) x time scale, game clock, frame counter
//   3. OnFixedStep at 50 Hz of game clock, as often as the accumulator allows
//   4. OnStart of components not started yet
//   5. OnFrame of every active component
//   6. timed sequences, URL-loader completions, update hooks, tweens
//   7. OnLateFrame
//   8. render every pass (cameras, canvases) into the frame's draw list; what differs from the
//      last frame is drawn and presented, a frame without changes is not (DrawList)
//   9. destroy what was marked for destruction
//
// The engine owns the state behind the static facades (EngineState: tweens, input, clocks, the
// preference store, the scene's registries, caches, loads, service clients, ...); an engine
// started after another one sees none of the first one's.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/EngineState.h"
#include "engine/platform/Backend.h"
#include "engine/scene/Scene.h"

namespace engine {

class Engine {
public:
    static Engine* Get() { return s_instance; }

    explicit Engine(const EngineConfig& config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool IsReady() const { return m_bReady; }
    void RunFrame();
    // Runs frames until quit is requested or `maxFrames` frames have run (0 = no limit).
    // Returns the exit code.
    int Run(int maxFrames = 0);

    Scene& GetScene() { return *m_scene; }
    Backend& GetBackend() { return *m_backend; }
    SDL_Renderer* GetRenderer() const { return m_backend ? m_backend->GetRenderer() : nullptr; }
    Vec2 GetScreenSize() const { return m_backend ? m_backend->GetScreenSize() : Vec2{}; }
    const EngineConfig& GetConfig() const { return m_config; }
    // The subsystems' state of this engine; null once it has shut down.
    EngineState* GetState() { return m_state.get(); }
    bool IsHeadless() const { return m_config.headless; }

    // Called in step 6 after the timed sequences and URL completions, before the tweens.
    int AddUpdateHook(std::function<void()> hook);
    void RemoveUpdateHook(int id);
    // Called once in Shutdown, before the scene is torn down, in reverse order of adding.
    void AddShutdownHook(std::function<void()> hook);
    // Called after each frame has been presented (frame capture, autoplay drivers).
    int AddPostFrameHook(std::function<void()> hook);
    void RemovePostFrameHook(int id);

    void Shutdown();

private:
    static inline Engine* s_instance = nullptr;
    EngineConfig m_config;
    std::unique_ptr<EngineState> m_state;  // made first, destroyed before the backend
    std::unique_ptr<Backend> m_backend;
    std::unique_ptr<Scene> m_scene;
    std::vector<std::pair<int, std::function<void()>>> m_updateHooks;
    std::vector<std::pair<int, std::function<void()>>> m_postFrameHooks;
    std::vector<std::function<void()>> m_shutdownHooks;
    int m_nNextHookId = 1;
    bool m_bReady = false;
    bool m_bShutDown = false;
    bool m_bOwnsSdl = false;
};

}  // namespace engine
