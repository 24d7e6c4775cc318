// The passes drawn in step 8 of a frame: world-space cameras, then canvases, in render order.
#pragma once

#include <SDL.h>

#include "engine/core/Math.h"

namespace engine {

struct RenderContext {
    SDL_Renderer* renderer = nullptr;
    Vec2 screenSize;  // pixels of the current target
};

class RenderPass {
public:
    virtual ~RenderPass() = default;
    // Lower orders draw first (world cameras use 0, canvases 100 + their sorting order).
    virtual int GetRenderOrder() const = 0;
    virtual void Render(const RenderContext& context) = 0;
    // Skipped while false (an inactive canvas node).
    virtual bool IsRenderActive() const { return true; }
};

class RenderQueue {
public:
    static void Add(RenderPass* pass);
    static void Remove(RenderPass* pass);
    static void RenderAll(const RenderContext& context);
    static std::size_t Count();
};

}  // namespace engine
