#include "engine/render/SpriteRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EngineState.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/WorldCamera.h"
#include "engine/resources/SpriteField.h"
#include "engine/scene/Node.h"

namespace engine {

struct SpriteRendererRegistration {
    static void Register(ClassBuilder<SpriteRenderer>& c) {
        c.Field("sprite", &SpriteRenderer::m_sprite)
            .Field("color", &SpriteRenderer::m_color)
            .Field("sortingOrder", &SpriteRenderer::m_nSortingOrder)
            .Field("flipX", &SpriteRenderer::m_bFlipX)
            .Field("flipY", &SpriteRenderer::m_bFlipY);
    }
};
TILVANA_REGISTER_CLASS(SpriteRenderer, void, SpriteRendererRegistration::Register);

namespace {
// The one pass that draws every sprite renderer through the main camera. It is in the render
// queue while any sprite renderer exists.
class SpritePass : public RenderPass {
public:
    int GetRenderOrder() const override { return SpriteRenderer::RENDER_ORDER; }
    void Render(const RenderContext& context) override {
        if (!context.renderer) return;
        if (Camera* camera = WorldCamera::GetMain())
            SpriteRenderer::DrawAll(context.renderer, camera, context.screenSize);
    }
};

// The running engine's renderers, with its pass and the scratch list of the visible ones.
struct Sprites {
    std::vector<SpriteRenderer*> list;
    SpritePass pass;
    std::vector<SpriteRenderer*> visible;  // kept from call to call, so a steady frame allocates nothing
};
Sprites& State() { return EngineState::Current().Get<Sprites>(); }
std::vector<SpriteRenderer*>& Renderers() { return State().list; }
SpritePass& Pass() { return State().pass; }

// A node marked for destruction (itself or through an ancestor) is gone for the eye at once,
// though it lives on until the end of the frame.
bool IsBeingDestroyed(const Node* node) {
    for (const Node* n = node; n; n = n->GetParent())
        if (n->IsDestroyRequested()) return true;
    return false;
}

float WorldRotation(const Node* node) {
    float degrees = 0;
    for (const Node* n = node; n; n = n->GetParent()) degrees += n->GetLocalRotation();
    return degrees;
}
}  // namespace

// Registered from construction to deletion so that the pass knows every renderer; drawing skips
// the inactive ones.
SpriteRenderer::SpriteRenderer() {
    auto& list = Renderers();
    if (list.empty()) RenderQueue::Add(&Pass());
    list.push_back(this);
}

SpriteRenderer::~SpriteRenderer() {
    auto& list = Renderers();
    std::erase(list, this);
    if (list.empty()) RenderQueue::Remove(&Pass());
}

const std::vector<SpriteRenderer*>& SpriteRenderer::GetAll() { return Renderers(); }

Vec2 SpriteRenderer::GetSize() const {
    if (!m_sprite || !m_sprite->GetTexture()) return {};
    return m_sprite->GetSize() / PIXELS_PER_UNIT;
}

void SpriteRenderer::Draw(SDL_Renderer* renderer, const Camera* camera, Vec2 targetSize) const {
    const Node* node = GetNode();
    if (!renderer || !camera || !node || !m_sprite) return;
    const std::shared_ptr<Texture>& texture = m_sprite->GetTexture();
    if (!texture) return;
    const float upp = WorldCamera::UnitsPerPixel(camera, targetSize);
    if (upp <= 0) return;
    const Vec3 scale = node->GetLossyScale();
    const Vec2 size = GetSize();
    const float widthPx = std::fabs(size.x * scale.x) / upp;
    const float heightPx = std::fabs(size.y * scale.y) / upp;
    if (!(widthPx > 0) || !(heightPx > 0) || !std::isfinite(widthPx) || !std::isfinite(heightPx)) return;
    // A negative scale mirrors the sprite about its pivot, as a flip does.
    const bool flipX = m_bFlipX != (scale.x < 0);
    const bool flipY = m_bFlipY != (scale.y < 0);
    Vec2 pivot = m_sprite->GetPivot();
    if (flipX) pivot.x = 1 - pivot.x;
    if (flipY) pivot.y = 1 - pivot.y;
    const Vec3 at = WorldCamera::WorldToScreenPoint(camera, node->GetPosition(), targetSize);
    // Screen pixels, y up, to SDL's y down.
    const float left = at.x - pivot.x * widthPx;
    const float top = targetSize.y - (at.y + (1 - pivot.y) * heightPx);
    const float reach = widthPx + heightPx;  // covers any rotation
    if (left > targetSize.x + reach || left + widthPx < -reach || top > targetSize.y + reach || top + heightPx < -reach)
        return;
    SDL_Texture* sdlTexture = texture->GetSdlTexture(renderer);
    if (!sdlTexture) return;
    const SDL_Rect source = m_sprite->GetSdlSourceRect();
    const SDL_FRect dest{left, top, widthPx, heightPx};
    const SDL_FPoint center{pivot.x * widthPx, (1 - pivot.y) * heightPx};
    const Color32 tint = Color32::From(m_color);
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    // Rotation about z is counter-clockwise with y up, which is clockwise-negative for SDL.
    DrawList::Copy(renderer, sdlTexture, source, dest, {tint.r, tint.g, tint.b, tint.a}, SDL_BLENDMODE_BLEND,
                   -WorldRotation(node), &center, static_cast<SDL_RendererFlip>(flip));
}

void SpriteRenderer::DrawAll(SDL_Renderer* renderer, const Camera* camera, Vec2 targetSize) {
    // Drawing is not re-entered: one scratch list serves.
    std::vector<SpriteRenderer*>& visible = State().visible;
    visible.clear();
    for (SpriteRenderer* r : Renderers())
        if (!r->IsDestroyRequested() && r->IsActiveAndEnabled() && r->m_sprite && !IsBeingDestroyed(r->GetNode()))
            visible.push_back(r);
    auto before = [](const SpriteRenderer* a, const SpriteRenderer* b) {
        if (a->m_nSortingOrder != b->m_nSortingOrder) return a->m_nSortingOrder < b->m_nSortingOrder;
        return a->GetNode()->GetPosition().z > b->GetNode()->GetPosition().z;
    };
    // Stable insertion sort: no buffer, and the order rarely changes between frames.
    for (std::size_t i = 1; i < visible.size(); ++i) {
        SpriteRenderer* r = visible[i];
        std::size_t j = i;
        for (; j > 0 && before(r, visible[j - 1]); --j) visible[j] = visible[j - 1];
        visible[j] = r;
    }
    for (std::size_t i = 0; i < visible.size(); ++i) visible[i]->Draw(renderer, camera, targetSize);
    visible.clear();
}

}  // namespace engine
