// A sprite: a rectangle of a shared texture, in texture pixels from the bottom-left corner, with a
// pivot given as a fraction of the rectangle ((0, 0) its bottom-left, (1, 1) its top-right).
//
// The rectangle is checked against the texture when the sprite is made: a rectangle reaching past
// the texture is clamped to it (with a warning); one that does not overlap it at all, or has no
// area, gives no sprite.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Texture.h"

namespace engine {

class Sprite : public Object, public std::enable_shared_from_this<Sprite> {
public:
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, const Rect& rect,
                                          Vec2 pivot = {0.5f, 0.5f});

    // The whole texture, pivot at its bottom-left corner.
    static std::shared_ptr<Sprite> CreateWhole(std::shared_ptr<Texture> texture, Vec2 pivot = {0.0f, 0.0f});

    // Empty once the sprite has been destroyed.
    const std::shared_ptr<Texture>& GetTexture() const { return m_texture; }
    // Pixel rectangle in the texture, from its bottom-left corner.
    const Rect& GetRect() const { return m_rect; }
    Vec2 GetSize() const { return m_rect.Size(); }
    // Pivot as a fraction of the rectangle.
    Vec2 GetPivot() const { return m_pivot; }
    // Pivot in pixels from the rectangle's bottom-left corner.
    Vec2 GetPivotPixels() const { return m_pivot.Scale(m_rect.Size()); }

    // The rectangle as fractions of the texture, v from the bottom. (0, 0, 0, 0) without a texture.
    Rect GetUvRect() const;
    // The rectangle as SDL_RenderCopy wants it: whole pixels, y from the top of the texture.
    SDL_Rect GetSdlSourceRect() const;

    const std::string& GetName() const { return m_strName; }
    void SetName(std::string name) { m_strName = std::move(name); }

protected:
    // Lets go of the texture at once; the sprite lives on, empty, until its last holder lets go.
    void DestroyNow() override;

private:
    Sprite(std::shared_ptr<Texture> texture, const Rect& rect, Vec2 pivot);

    std::shared_ptr<Texture> m_texture;
    Rect m_rect;
    Vec2 m_pivot;
    std::string m_strName;
};

}  // namespace engine
