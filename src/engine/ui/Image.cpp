/*
 * Builds the quad for a sprite or a plain colour and supplies the texture it is drawn with. The
 * setters mark the vertices dirty only on a real change; OnPopulateMesh then reads the sprite, the
 * colour and the aspect setting afresh when the mesh is rebuilt.
 */
#include "engine/ui/Image.h"

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"

namespace engine {

struct ImageRegistration {
    static void Register(ClassBuilder<Image>& c) {
        c.Field("sprite", &Image::m_sprite).Field("preserveAspect", &Image::m_bPreserveAspect);
    }
};
TILVANA_REGISTER_CLASS(Image, Graphic, ImageRegistration::Register);

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
    // A missing reference can hold a null sprite too, so setting null on it must still go through:
    // clearing the flag changes the result from nothing to a plain quad.
    if (m_sprite.sprite == sprite && !m_sprite.missing) return;
    m_sprite = {std::move(sprite), false};
    SetVerticesDirty();
}

void Image::SetPreserveAspect(bool on) {
    if (m_bPreserveAspect == on) return;
    m_bPreserveAspect = on;
    SetVerticesDirty();
}

void Image::SetNativeSize() {
    RectTransform* rt = GetRectTransform();
    if (!rt || !m_sprite.sprite) return;
    Vec2 size = m_sprite.sprite->GetSize();
    // The anchors are brought to one point first, because sizeDelta is the whole size only then;
    // with anchors apart it is added to the span between them.
    rt->SetAnchorMax(rt->GetAnchorMin());
    rt->SetSizeDelta(size);
}

SDL_Texture* Image::GetMainTexture(SDL_Renderer* renderer) {
    const auto& sprite = m_sprite.sprite;
    if (!sprite || !sprite->GetTexture()) return nullptr;
    return sprite->GetTexture()->GetSdlTexture(renderer);
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    Rect r = GetMeshRect();
    if (r.width <= 0 || r.height <= 0) return;
    const Color32 color = Color32::From(m_color);
    const auto& sprite = m_sprite.sprite;
    if (!sprite) {
        if (!m_sprite.missing) vh.AddQuad(r.Min(), r.Max(), color);
        return;
    }
    if (!sprite->GetTexture()) return;  // the sprite was destroyed: nothing to show
    Rect uv = sprite->GetUvRect();
    if (m_bPreserveAspect) {
        Vec2 spriteSize = sprite->GetSize();
        // A sprite with a zero side has no usable ratio, so it fills the whole rectangle instead
        // of dividing by zero.
        if (spriteSize.x > 0 && spriteSize.y > 0) {
            float spriteRatio = spriteSize.x / spriteSize.y;
            float rectRatio = r.width / r.height;
            // Shrink one side; the shrink is shared out about the pivot, as the rectangle is.
            RectTransform* rt = GetRectTransform();
            Vec2 pivot = rt ? rt->GetPivot() : Vec2{0.5f, 0.5f};
            // A 200 x 100 sprite (ratio 2) in a 100 x 100 rectangle gets h = 100 / 2 = 50; with
            // pivot.y 0.5, r.y moves by 25, half of the height given up.
            if (spriteRatio > rectRatio) {
                float h = r.width / spriteRatio;
                r.y += (r.height - h) * pivot.y;
                r.height = h;
            } else {
                float w = r.height * spriteRatio;
                r.x += (r.width - w) * pivot.x;
                r.width = w;
            }
        }
    }
    vh.AddQuad(r.Min(), r.Max(), color, uv.Min(), uv.Max());
}

}  // namespace engine
