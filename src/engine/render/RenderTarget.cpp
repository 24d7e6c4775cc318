/*
 * Makes SDL target textures, clears them and copies their pixels back into a Texture. Clear and
 * ReadPixels both open a Scope first, because SDL clears and reads whichever target is current,
 * and both give up if binding failed. The Scope's destructor puts the earlier target back on every
 * return path, so scopes can nest as long as they close in reverse order.
 */
#include "engine/render/RenderTarget.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "engine/core/EngineLog.h"

namespace engine {

RenderTarget::RenderTarget(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height)
    : m_renderer(renderer), m_texture(texture), m_nWidth(width), m_nHeight(height) {}

std::unique_ptr<RenderTarget> RenderTarget::Create(SDL_Renderer* renderer, int width, int height) {
    if (!renderer) {
        EngineLog::Error("RenderTarget: no renderer");
        return nullptr;
    }
    if (width < 1 || height < 1 || width > Texture::MAX_SIZE || height > Texture::MAX_SIZE) {
        EngineLog::Error("RenderTarget: invalid size " + std::to_string(width) + " x " + std::to_string(height));
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!texture) {
        EngineLog::Error("RenderTarget: cannot create a " + std::to_string(width) + " x " + std::to_string(height) +
                         " target: " + SDL_GetError());
        return nullptr;
    }
    // This governs how the target is later copied elsewhere, not how things are drawn into it: its
    // alpha then blends with what lies beneath.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return std::unique_ptr<RenderTarget>(new RenderTarget(renderer, texture, width, height));
}

void RenderTarget::Clear(Color32 color) {
    Scope scope(*this);
    if (!scope.IsBound()) return;
    Uint8 r, g, b, a;
    // SDL_RenderClear fills with the draw colour, which is renderer state that the Scope does not
    // restore, so it is saved here and put back after the clear.
    SDL_GetRenderDrawColor(m_renderer, &r, &g, &b, &a);
    SDL_SetRenderDrawColor(m_renderer, color.r, color.g, color.b, color.a);
    SDL_RenderClear(m_renderer);
    SDL_SetRenderDrawColor(m_renderer, r, g, b, a);
}

std::shared_ptr<Texture> RenderTarget::ReadPixels(TextureFormat format) const {
    Scope scope(*this);
    if (!scope.IsBound()) return nullptr;
    auto texture = Texture::Create(m_nWidth, m_nHeight, format);
    if (!texture) return nullptr;
    std::span<Color32> pixels = texture->GetPixelData();
    const int pitch = m_nWidth * 4;
    // Read straight into the pixel store (rows from the top), then swap rows to run from the bottom.
    if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), pitch) != 0) {
        EngineLog::Error(std::string("RenderTarget: cannot read pixels: ") + SDL_GetError());
        return nullptr;
    }
    // The two indices meet in the middle: a height of 5 swaps rows 0 and 4, then 1 and 3, and
    // leaves row 2; a height of 1 swaps nothing.
    for (int top = 0, bottom = m_nHeight - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(top) * m_nWidth,
                         pixels.begin() + static_cast<std::ptrdiff_t>(top + 1) * m_nWidth,
                         pixels.begin() + static_cast<std::ptrdiff_t>(bottom) * m_nWidth);
    }
    if (format == TextureFormat::RGB24) {
        for (Color32& p : pixels) p.a = 255;
    }
    texture->Apply();
    return texture;
}

RenderTarget::Scope::Scope(const RenderTarget& target)
    : m_renderer(target.m_renderer), m_previous(SDL_GetRenderTarget(target.m_renderer)), m_bBound(false) {
    // The previous target was already fetched in the initialiser list; asked for after this call,
    // it would be this target itself.
    if (SDL_SetRenderTarget(m_renderer, target.m_texture.get()) != 0) {
        EngineLog::Error(std::string("RenderTarget: cannot draw into the target: ") + SDL_GetError());
        return;
    }
    m_bBound = true;
}

RenderTarget::Scope::~Scope() {
    // A failed bind changed nothing, so there is nothing to undo. A null previous target is valid
    // and selects the renderer's default one.
    if (m_bBound) SDL_SetRenderTarget(m_renderer, m_previous);
}

}  // namespace engine
