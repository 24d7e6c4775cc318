#include "engine/core/Engine.h"

#include <SDL_ttf.h>

#include "engine/anim/Sequence.h"
#include "engine/anim/Tween.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/EngineLog.h"
#include "engine/core/Guard.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/net/UrlLoader.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/platform/Platform.h"
#include "engine/platform/WindowBackend.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/SdlImage.h"
#include "engine/resources/Resources.h"
#include "engine/services/MainThreadQueue.h"

namespace engine {

Engine::Engine(const EngineConfig& config) : m_config(config), m_state(std::make_unique<EngineState>()) {
    if (s_instance) EngineLog::Error("Engine: a second engine was created; the first one stays current");
    else s_instance = this;
    Platform::SetIdentity(config.identity);
    if (config.headless) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    Uint32 flags = SDL_INIT_EVENTS | SDL_INIT_TIMER | (config.headless ? 0 : SDL_INIT_VIDEO);
    if (SDL_Init(flags) != 0) {
        EngineLog::Error(std::string("Engine: SDL_Init failed: ") + SDL_GetError());
        return;
    }
    m_bOwnsSdl = true;
    if (TTF_WasInit() == 0 && TTF_Init() != 0)
        EngineLog::Error(std::string("Engine: TTF_Init failed: ") + TTF_GetError());
    if (config.headless) m_backend = std::make_unique<HeadlessBackend>();
    else m_backend = CreateWindowBackend();
    if (!m_backend->Init(config)) {
        EngineLog::Error("Engine: the backend could not start");
        return;
    }
    PlayerPrefs::OpenDefault();
    m_scene = std::make_unique<Scene>();
    Scene::SetActive(m_scene.get());
    DrawList::Invalidate();
    m_bReady = true;
}

Engine::~Engine() {
    Shutdown();
    if (s_instance == this) s_instance = nullptr;
}

void Engine::Shutdown() {
    if (m_bShutDown) return;
    m_bShutDown = true;
    for (auto it = m_shutdownHooks.rbegin(); it != m_shutdownHooks.rend(); ++it) {
        Guard::Run("shutdown hook", *it);
    }
    m_shutdownHooks.clear();
    SequenceScheduler::Clear();
    Tween::Clear();
    UrlLoader::CancelAll();
    if (m_scene) {
        if (Scene::Active() == m_scene.get()) Scene::SetActive(nullptr);
        m_scene.reset();
    }
    Object::FlushDestroyed();
    PlayerPrefs::Close();  // the save of a clean shutdown
    Resources::ClearCache();
    m_state->DestroyParts();  // while still current: a part that goes finds this engine's others
    m_state.reset();
    // Last, after the clients' threads have stopped with the state: actions queued for this
    // engine's objects do not run in the next one.
    MainThreadQueue::Clear();
    AudioDevice::Close(!m_config.processEndsAtShutdown);
    m_backend.reset();
    if (m_bOwnsSdl) {
        QuitSdlImage();
        if (TTF_WasInit()) TTF_Quit();
        // Audio left running for a process that ends now: everything else of SDL closes.
        if (!m_config.processEndsAtShutdown) SDL_Quit();
        else SDL_QuitSubSystem(SDL_WasInit(0) & ~static_cast<Uint32>(SDL_INIT_AUDIO));
    }
}

int Engine::AddUpdateHook(std::function<void()> hook) {
    int id = m_nNextHookId++;
    m_updateHooks.emplace_back(id, std::move(hook));
    return id;
}

void Engine::RemoveUpdateHook(int id) {
    std::erase_if(m_updateHooks, [id](auto& h) { return h.first == id; });
}

void Engine::AddShutdownHook(std::function<void()> hook) { m_shutdownHooks.push_back(std::move(hook)); }

int Engine::AddPostFrameHook(std::function<void()> hook) {
    int id = m_nNextHookId++;
    m_postFrameHooks.emplace_back(id, std::move(hook));
    return id;
}

void Engine::RemovePostFrameHook(int id) {
    std::erase_if(m_postFrameHooks, [id](auto& h) { return h.first == id; });
}

void Engine::RunFrame() {
    if (!m_bReady) return;
    // 1. events
    InputState::Get().BeginFrame();
    m_backend->PollEvents();
    InputState::Get().ApplyQueued();
    // 2. clocks
    const float frameTime = m_backend->NextFrameTime();
    int fixedSteps = Time::Advance(frameTime, m_backend->GetLastRestSeconds());
    // 3. fixed steps
    for (int i = 0; i < fixedSteps; ++i) m_scene->RunFixedStep();
    // 4-5. start and frame hooks
    m_scene->RunStart();
    m_scene->RunFrame();
    // 6. sequences, loader completions and other hooks, tweens
    SequenceScheduler::Update();
    UrlLoader::PollAll();
    for (std::size_t i = 0; i < m_updateHooks.size(); ++i) {
        Guard::Run("update hook", m_updateHooks[i].second);
    }
    Tween::Update();
    // 7. late frame
    m_scene->RunLateFrame();
    // 8. render and present
    if (SDL_Renderer* renderer = m_backend->GetRenderer()) {
        SDL_SetRenderTarget(renderer, nullptr);
        const Vec2 screen = m_backend->GetScreenSize();
        // The passes record their draws; what differs from the last frame is drawn and presented.
        DrawList::BeginFrame(renderer, screen, m_backend->KeepsFrame());
        RenderQueue::RenderAll({renderer, screen});
        if (DrawList::EndFrame()) m_backend->Present();
    }
    DrawList::TrimCache();
    for (std::size_t i = 0; i < m_postFrameHooks.size(); ++i) Guard::Run("post-frame hook", m_postFrameHooks[i].second);
    // What time alone changes next (delayed sequences, tweens, clocks on the screen) sets how long
    // a still screen may rest.
    m_backend->SetNextFrameDue(Time::TakeFrameDue());
    // 9. destruction
    Object::FlushDestroyed();
}

int Engine::Run(int maxFrames) {
    int frames = 0;
    while (m_bReady && !Platform::IsQuitRequested()) {
        RunFrame();
        ++frames;
        if (maxFrames > 0 && frames >= maxFrames) break;
    }
    return Platform::GetExitCode();
}

}  // namespace engine
