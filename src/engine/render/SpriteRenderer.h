// A sprite drawn in world space at its node's world position (the sprite's pivot lands there),
// sized by the sprite's pixels at PIXELS_PER_UNIT, scaled by the node's lossy scale and turned
// with its rotation about z. Sprite renderers are drawn through the main camera after the
// cameras have cleared and before any canvas, lower sorting order first, then farther (larger z)
// first, then in creation order.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"

namespace engine {

class Camera;

class SpriteRenderer : public Component {
public:
    static constexpr float PIXELS_PER_UNIT = 100;
    // Between the cameras' clear (0) and the canvases (100 and up).
    static constexpr int RENDER_ORDER = 1;

    SpriteRenderer();
    ~SpriteRenderer() override;

    const std::shared_ptr<Sprite>& GetSprite() const { return m_sprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite) { m_sprite = std::move(sprite); }
    Color GetColor() const { return m_color; }
    void SetColor(Color color) { m_color = color; }
    int GetSortingOrder() const { return m_nSortingOrder; }
    void SetSortingOrder(int order) { m_nSortingOrder = order; }
    bool GetFlipX() const { return m_bFlipX; }
    void SetFlipX(bool flip) { m_bFlipX = flip; }
    bool GetFlipY() const { return m_bFlipY; }
    void SetFlipY(bool flip) { m_bFlipY = flip; }

    // Drawing size in world units before the node's scale; (0, 0) without a sprite.
    Vec2 GetSize() const;

    // Draws into the renderer's current target of `targetSize` pixels as `camera` sees it.
    void Draw(SDL_Renderer* renderer, const Camera* camera, Vec2 targetSize) const;

    // Every active sprite renderer with a sprite, in drawing order, as `camera` sees it.
    static void DrawAll(SDL_Renderer* renderer, const Camera* camera, Vec2 targetSize);
    // Every sprite renderer not yet deleted, in creation order.
    static const std::vector<SpriteRenderer*>& GetAll();

private:
    template <class T>
    friend class ClassBuilder;
    friend struct SpriteRendererRegistration;

    std::shared_ptr<Sprite> m_sprite;
    Color m_color = Color::White();
    int m_nSortingOrder = 0;
    bool m_bFlipX = false;
    bool m_bFlipY = false;
};

}  // namespace engine
