#include "engine/platform/WindowBackend.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/DrawList.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {
// The OpenGL implementation behind an OpenGL renderer, when it rasterises on the CPU (Mesa's
// llvmpipe and softpipe, SwiftShader); empty otherwise.
std::string SoftwareRasteriser(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string(info.name).rfind("opengl", 0) != 0) return {};
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
    const unsigned char* name = getString ? getString(GL_RENDERER_NAME) : nullptr;
    if (!name) return {};
    const std::string text(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader"})
        if (text.find(soft) != std::string::npos) return text;
    return {};
}

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
bool IsSet(const char* value) { return value && *value && std::string(value) != "0"; }

bool HasEntryStarting(const std::string& folder, std::initializer_list<const char*> prefixes) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        for (const char* prefix : prefixes)
            if (name.rfind(prefix, 0) == 0) return true;
    }
    return false;
}
#endif

KeyCode MapKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
            return KeyCode::Escape;
        case SDLK_AC_BACK:
            return KeyCode::Escape;
        case SDLK_RETURN:
            return KeyCode::Return;
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_LEFT:
            return KeyCode::Left;
        case SDLK_RIGHT:
            return KeyCode::Right;
        case SDLK_UP:
            return KeyCode::Up;
        case SDLK_DOWN:
            return KeyCode::Down;
        case SDLK_F1:
            return KeyCode::F1;
        case SDLK_F2:
            return KeyCode::F2;
        case SDLK_F3:
            return KeyCode::F3;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return KeyCode::Shift;
        default:
            return KeyCode::None;
    }
}
}  // namespace

bool WindowBackend::MayDrawOnGpu(const std::string& devFolder, const char* alwaysSoftware, const char* alwaysIndirect) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (IsSet(alwaysIndirect)) return true;
    if (IsSet(alwaysSoftware)) return false;
    return HasEntryStarting(devFolder + "/dri", {"renderD", "card"}) || HasEntryStarting(devFolder, {"nvidia"});
#else
    (void)devFolder, (void)alwaysSoftware, (void)alwaysIndirect;
    return true;
#endif
}

WindowBackend::~WindowBackend() {
    if (m_renderer) {
        Texture::ReleaseGpuCopies(m_renderer);
        SDL_DestroyRenderer(m_renderer);
    }
    if (m_window) SDL_DestroyWindow(m_window);
}

bool WindowBackend::Init(const EngineConfig& config) {
    m_bVsync = config.vsync;
    m_window =
        SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.windowWidth,
                         config.windowHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m_window) {
        EngineLog::Error(std::string("WindowBackend: cannot open a window: ") + SDL_GetError());
        return false;
    }
    // OpenGL drawn by the CPU costs several times what SDL's software renderer does for the same
    // frame (bench/window_bench), and the software renderer's window keeps its picture, so that only
    // what changed is drawn. A renderer named in SDL_RENDER_DRIVER is kept as it is.
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool bOwnChoice = !(chosen && *chosen);
    std::string rasteriser;
    if (bOwnChoice && !MayDrawOnGpu("/dev", SDL_getenv("LIBGL_ALWAYS_SOFTWARE"), SDL_getenv("LIBGL_ALWAYS_INDIRECT"))) {
        // Nothing but the CPU to draw on: OpenGL (some tens of megabytes of driver) is not loaded
        // only to be told so.
        rasteriser = "no graphics device";
    } else {
        Uint32 flags = SDL_RENDERER_ACCELERATED | (m_bVsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        m_renderer = SDL_CreateRenderer(m_window, -1, flags);
        if (m_renderer && bOwnChoice) rasteriser = SoftwareRasteriser(m_renderer);
    }
    if (!rasteriser.empty()) {
        EngineLog::Log("WindowBackend: OpenGL draws on the CPU here (" + rasteriser +
                        "): SDL's software renderer is used instead");
        if (m_renderer) SDL_DestroyRenderer(m_renderer);
        // The window's surface goes to the X server as it is: SDL would otherwise put it on
        // the screen through an OpenGL texture each frame, drawn by that same rasteriser
        // (SDL_FRAMEBUFFER_ACCELERATION in the environment still decides).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!m_renderer) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    if (!m_renderer) {
        EngineLog::Error(std::string("WindowBackend: cannot create a renderer: ") + SDL_GetError());
        return false;
    }
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    m_bKeepsFrame = SDL_GetRendererInfo(m_renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    SDL_StartTextInput();
    m_lastCounter = SDL_GetPerformanceCounter();
    return true;
}

Vec2 WindowBackend::GetScreenSize() const {
    int w = 0, h = 0;
    if (m_renderer) SDL_GetRendererOutputSize(m_renderer, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 WindowBackend::ToScreen(int x, int y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(m_window, &ww, &wh);
    Vec2 out = GetScreenSize();
    float sx = ww > 0 ? out.x / ww : 1, sy = wh > 0 ? out.y / wh : 1;
    return {x * sx, out.y - y * sy};
}

int WindowBackend::FingerOf(SDL_FingerID finger) const {
    for (const auto& [sdl, id] : m_fingers)
        if (sdl == finger) return id;
    return -1;
}

int WindowBackend::FingerDown(SDL_FingerID finger) {
    if (int id = FingerOf(finger); id >= 0) return id;
    // The first finger on the screen is the primary touch (id 0, as the mouse is); others follow.
    int id = 0;
    while (std::any_of(m_fingers.begin(), m_fingers.end(), [id](const auto& f) { return f.second == id; })) ++id;
    m_fingers.emplace_back(finger, id);
    return id;
}

void WindowBackend::PollEvents() {
    auto& input = InputState::Get();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                Platform::RequestQuit(0);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID) break;  // real touches arrive as fingers
                input.PointerDown(e.button.button == SDL_BUTTON_LEFT    ? 0
                                  : e.button.button == SDL_BUTTON_RIGHT ? 1
                                                                        : 2,
                                  ToScreen(e.button.x, e.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                input.PointerUp(e.button.button == SDL_BUTTON_LEFT    ? 0
                                : e.button.button == SDL_BUTTON_RIGHT ? 1
                                                                      : 2,
                                ToScreen(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                input.PointerMove(ToScreen(e.motion.x, e.motion.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                Vec2 size = GetScreenSize();
                Vec2 pos{e.tfinger.x * size.x, size.y - e.tfinger.y * size.y};
                if (e.type == SDL_FINGERDOWN) {
                    input.FingerDown(FingerDown(e.tfinger.fingerId), pos);
                } else if (int id = FingerOf(e.tfinger.fingerId); id >= 0) {
                    if (e.type == SDL_FINGERMOTION) {
                        input.FingerMove(id, pos);
                    } else {
                        input.FingerUp(id, pos);
                        std::erase_if(m_fingers, [&](const auto& f) { return f.first == e.tfinger.fingerId; });
                    }
                }
                break;
            }
            case SDL_KEYDOWN:
                if (!e.key.repeat) input.Key(MapKey(e.key.keysym.sym), true);
                break;
            case SDL_KEYUP:
                input.Key(MapKey(e.key.keysym.sym), false);
                break;
            case SDL_TEXTINPUT:
                input.TypeText(e.text.text);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.CancelAll();
                // The window's picture may be gone: the next frame is drawn and presented whole.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                    e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    DrawList::Invalidate();
                break;
            default:
                break;
        }
    }
}

void WindowBackend::Present() {
    m_bPresented = true;
    if (!m_renderer) return;
    // SDL's software renderer draws into the window's surface, which keeps its picture: only the
    // area drawn again goes to the screen (a moved row instead of the whole window).
    const SDL_Rect damage = DrawList::GetLastDamage();
    int windowW = 0, windowH = 0;
    SDL_GetWindowSizeInPixels(m_window, &windowW, &windowH);
    const Vec2 output = GetScreenSize();
    if (m_bKeepsFrame && !DrawList::WasLastFrameFull() && damage.w > 0 && damage.h > 0 &&
        static_cast<int>(output.x) == windowW && static_cast<int>(output.y) == windowH) {
        SDL_RenderFlush(m_renderer);
        m_nLastPresentPixels = static_cast<int64_t>(damage.w) * damage.h;
        if (SDL_UpdateWindowSurfaceRects(m_window, &damage, 1) == 0) return;
    }
    m_nLastPresentPixels = static_cast<int64_t>(output.x) * static_cast<int64_t>(output.y);
    SDL_RenderPresent(m_renderer);
}

double WindowBackend::FrameInterval(int stillFrames, double due) {
    constexpr double FRAME = 1.0 / 60.0;
    if (stillFrames < STILL_FRAMES_BEFORE_RESTING || !(due > FRAME)) return FRAME;
    return std::min(due, MAX_REST_SECONDS);
}

float WindowBackend::NextFrameTime() {
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    uint64_t now = SDL_GetPerformanceCounter();
    double seconds = static_cast<double>(now - m_lastCounter) / frequency;
    m_nStillFrames = m_bPresented ? 0 : m_nStillFrames + 1;
    m_bPresented = false;
    // Without vsync (or a renderer that ignores it) cap at about 60 frames a second. A still screen
    // rests until the next frame something asked for is due (a delayed sequence, a clock on the
    // screen), and an event (a touch, a key, the window shown again) ends the rest at once: it is
    // left queued for the next PollEvents.
    const double interval = FrameInterval(m_nStillFrames, m_fNextDue);
    const bool resting = interval > 1.0 / 60.0;
    m_fLastWait = 0;
    if (resting ? seconds < interval : seconds < interval * (60.0 / 62.0)) {
        const double before = seconds;
        if (resting) {
            // SDL's wait counts whole milliseconds of its own clock and may end a little early, so
            // the rest goes on until the frame is due unless an event is waiting.
            while (true) {
                // Rounded up: the frame it rests for must not come a little before its time.
                SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil((interval - seconds) * 1000.0)));
                // The wait leaves SDL's end-of-poll marker queued, ahead of what arrives later: the
                // next PollEvents would stop at it and read the events only a frame later.
                SDL_FlushEvent(SDL_POLLSENTINEL);
                now = SDL_GetPerformanceCounter();
                seconds = static_cast<double>(now - m_lastCounter) / frequency;
                if (seconds >= interval || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) break;
            }
        } else {
            SDL_Delay(static_cast<Uint32>((interval - seconds) * 1000.0));
            now = SDL_GetPerformanceCounter();
            seconds = static_cast<double>(now - m_lastCounter) / frequency;
        }
        m_fLastWait = seconds - before;
    }
    m_lastCounter = now;
    return static_cast<float>(seconds);
}

bool WindowBackend::ReadScreen(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!m_renderer) return false;
    Vec2 size = GetScreenSize();
    width = static_cast<int>(size.x);
    height = static_cast<int>(size.y);
    rgba.resize(static_cast<std::size_t>(width) * height * 4);
    // After a present, a swap chain's back buffer holds nothing of the frame: draw it again first.
    if (!m_bKeepsFrame) DrawList::DrawLastFrameAgain(m_renderer);
    return SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, rgba.data(), width * 4) == 0;
}

void WindowBackend::Resize(int width, int height) {
    if (m_window) SDL_SetWindowSize(m_window, width, height);
}

}  // namespace engine
