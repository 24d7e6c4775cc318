// An off-screen render target (an SDL target texture) that can be drawn into and read back into a
// Texture. Scope makes it the renderer's target for a block and puts the previous target back.
#pragma once

#include <SDL.h>

#include <memory>

#include "engine/render/Texture.h"

namespace engine {

class RenderTarget {
public:
    // None, with a log line, when the renderer cannot make target textures of that size.
    static std::unique_ptr<RenderTarget> Create(SDL_Renderer* renderer, int width, int height);

    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    SDL_Renderer* GetRenderer() const { return m_renderer; }
    SDL_Texture* GetSdlTexture() const { return m_texture.get(); }

    // Clears the target to `color` (the renderer's target is put back afterwards).
    void Clear(Color32 color);

    // The target's pixels as a new texture, rows from the bottom; none, with a log line, on failure.
    // An RGB24 texture is opaque whatever alpha the target holds.
    std::shared_ptr<Texture> ReadPixels(TextureFormat format = TextureFormat::RGBA32) const;

    class Scope {
    public:
        explicit Scope(const RenderTarget& target);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        bool IsBound() const { return m_bBound; }

    private:
        SDL_Renderer* m_renderer;
        SDL_Texture* m_previous;
        bool m_bBound;
    };

private:
    struct SdlTextureDeleter {
        void operator()(SDL_Texture* texture) const {
            if (texture) SDL_DestroyTexture(texture);
        }
    };

    RenderTarget(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height);

    SDL_Renderer* m_renderer;
    std::unique_ptr<SDL_Texture, SdlTextureDeleter> m_texture;
    int m_nWidth;
    int m_nHeight;
};

}  // namespace engine
