/*
 * Renders into a memory surface through SDL's software renderer, so frames can be drawn and read
 * back without a window. Init and every later size change go through Resize, which replaces the
 * surface and renderer together. A renderer pointer obtained earlier is therefore dead after
 * Resize and has to be fetched again.
 */
#include "engine/platform/HeadlessBackend.h"

#include <cstring>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/platform/Platform.h"
#include "engine/render/DrawList.h"
#include "engine/render/Texture.h"

namespace engine {

HeadlessBackend::~HeadlessBackend() { Release(); }

// Order matters: textures belong to the renderer and the renderer draws into the surface, so each
// goes before what it depends on. Clearing the pointers lets Resize and the destructor both call
// this.
void HeadlessBackend::Release() {
    if (m_renderer) {
        Texture::ReleaseGpuCopies(m_renderer);
        SDL_DestroyRenderer(m_renderer);
    }
    if (m_surface) SDL_FreeSurface(m_surface);
    m_renderer = nullptr;
    m_surface = nullptr;
}

bool HeadlessBackend::Init(const EngineConfig& config) {
    m_fFrameTime = config.headlessFrameTime;
    Resize(config.headlessWidth, config.headlessHeight);
    // Resize returns nothing; a null renderer covers failure of either creation step.
    return m_renderer != nullptr;
}

void HeadlessBackend::Resize(int width, int height) {
    Release();
    DrawList::Invalidate();  // a new surface holds nothing of the last frame
    // On a little-endian machine this format lies in memory as R, G, B, A, which lets ReadScreen
    // copy rows without converting.
    m_surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!m_surface) {
        EngineLog::Error(std::string("HeadlessBackend: cannot create surface: ") + SDL_GetError());
        return;
    }
    m_renderer = SDL_CreateSoftwareRenderer(m_surface);
    if (!m_renderer) EngineLog::Error(std::string("HeadlessBackend: cannot create renderer: ") + SDL_GetError());
    else SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
}

void HeadlessBackend::PollEvents() {
    // No window events arrive; SDL still turns SIGINT/SIGTERM into a quit event.
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT) Platform::RequestQuit(0);
}

Vec2 HeadlessBackend::GetScreenSize() const {
    return m_surface ? Vec2{static_cast<float>(m_surface->w), static_cast<float>(m_surface->h)} : Vec2{};
}

void HeadlessBackend::Present() {
    if (m_renderer) SDL_RenderPresent(m_renderer);
}

bool HeadlessBackend::ReadScreen(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!m_surface) return false;
    width = m_surface->w;
    height = m_surface->h;
    // Output rows are packed, 2880 bytes at width 720, while surface rows are pitch bytes apart
    // and may be padded, hence one copy per row.
    rgba.resize(static_cast<std::size_t>(width) * height * 4);
    SDL_LockSurface(m_surface);
    for (int y = 0; y < height; ++y)
        std::memcpy(rgba.data() + static_cast<std::size_t>(y) * width * 4,
                    static_cast<uint8_t*>(m_surface->pixels) + static_cast<std::size_t>(y) * m_surface->pitch,
                    static_cast<std::size_t>(width) * 4);
    SDL_UnlockSurface(m_surface);
    return true;
}

}  // namespace engine
