// A graphic showing a sprite (a rectangle of a texture) over its rectangle, tinted by its colour;
// without a sprite, a plain quad in its colour. A template sprite path that did not load, or a
// sprite destroyed since, draws nothing. With preserveAspect the sprite keeps its shape, fitted
// inside the rectangle about the pivot.
#pragma once

#include <memory>

#include "engine/resources/SpriteField.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Sprite;

class Image : public Graphic {
public:
    const std::shared_ptr<Sprite>& GetSprite() const { return m_sprite.sprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite);
    bool GetPreserveAspect() const { return m_bPreserveAspect; }
    void SetPreserveAspect(bool on);
    // Sizes the rectangle to the sprite's pixel size (one unit per pixel).
    void SetNativeSize();

    SDL_Texture* GetMainTexture(SDL_Renderer* renderer) override;
    bool UsesTexture() const override { return m_sprite.sprite != nullptr || m_sprite.missing; }

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    template <class T>
    friend class ClassBuilder;
    friend struct ImageRegistration;

    SpriteReference m_sprite;
    bool m_bPreserveAspect = false;
};

}  // namespace engine
