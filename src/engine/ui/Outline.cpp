/*
 * Outlines a graphic by drawing four tinted copies of its mesh, shifted diagonally, under the
 * original. ModifyMesh takes the mesh out of the helper, clears it, then writes back the copies
 * and the original, so n vertices become 5n. The setters mark the graphic dirty only when a value
 * really changes.
 */
#include "engine/ui/Outline.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {

struct OutlineRegistration {
    static void Register(ClassBuilder<Outline>& c) {
        c.Field("effectColor", &Outline::m_effectColor)
            .Field("effectDistance", &Outline::m_effectDistance)
            .Field("useGraphicAlpha", &Outline::m_bUseGraphicAlpha);
    }
};
TILVANA_REGISTER_CLASS(Outline, BaseMeshEffect, OutlineRegistration::Register);

void Outline::SetEffectColor(Color color) {
    if (m_effectColor == color) return;
    m_effectColor = color;
    SetGraphicDirty();
}

void Outline::SetEffectDistance(Vec2 distance) {
    // Clamped before the comparison, so repeating the same out-of-range value does not mark the
    // graphic dirty again.
    distance = {std::clamp(distance.x, -MAX_EFFECT_DISTANCE, MAX_EFFECT_DISTANCE),
                std::clamp(distance.y, -MAX_EFFECT_DISTANCE, MAX_EFFECT_DISTANCE)};
    if (m_effectDistance == distance) return;
    m_effectDistance = distance;
    SetGraphicDirty();
}

void Outline::SetUseGraphicAlpha(bool on) {
    if (m_bUseGraphicAlpha == on) return;
    m_bUseGraphicAlpha = on;
    SetGraphicDirty();
}

float Outline::PixelsPerUnit() const {
    Graphic* graphic = GetGraphic();
    Canvas* canvas = graphic ? graphic->GetCanvas() : nullptr;
    const float scale = canvas ? canvas->GetScaleFactor() : 1.0f;
    // A zero or negative scale falls back to 1, which keeps the division in ModifyMesh finite.
    return scale > 0 ? scale : 1.0f;
}

void Outline::ModifyMesh(VertexHelper& vh) {
    m_fMeshScale = PixelsPerUnit();
    if (!IsActiveAndEnabled() || vh.GetVertexCount() == 0) return;
    const float fMin = 1.0f / m_fMeshScale;
    auto atLeastAPixel = [fMin](float v) {
        // Clamped here too, because a registered field can be set without SetEffectDistance. At
        // scale 0.5 a pixel is 2 units, so 1 becomes 2 and -1 becomes -2, while 0 stays 0 and
        // leaves that axis unshifted.
        v = std::clamp(v, -MAX_EFFECT_DISTANCE, MAX_EFFECT_DISTANCE);
        if (v == 0 || std::fabs(v) >= fMin) return v;
        return v < 0 ? -fMin : fMin;
    };
    const Vec2 d{atLeastAPixel(m_effectDistance.x), atLeastAPixel(m_effectDistance.y)};
    const Vec2 shifts[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
    const Color32 effect = Color32::From(m_effectColor);

    // Taken before Clear empties the helper; all five meshes are written from these lists.
    m_listVerts = vh.Vertices();
    m_listIndices = vh.Indices();
    const int n = static_cast<int>(m_listVerts.size());
    vh.Clear();
    // The copies first, so they lie beneath the graphic.
    for (const Vec2& shift : shifts) {
        const int base = vh.GetVertexCount();
        for (const UIVertex& v : m_listVerts) {
            UIVertex copy = v;
            copy.position += shift;
            copy.color = effect;
            // Adding 127 rounds to the nearest value: alphas 128 and 127 give 16383 / 255 = 64,
            // where plain division would give 63.
            if (m_bUseGraphicAlpha) copy.color.a = static_cast<uint8_t>((effect.a * v.color.a + 127) / 255);
            vh.AddVert(copy);
        }
        for (std::size_t i = 0; i + 2 < m_listIndices.size(); i += 3)
            vh.AddTriangle(base + m_listIndices[i], base + m_listIndices[i + 1], base + m_listIndices[i + 2]);
    }
    // The original follows four copies of n vertices, so for a quad its indices start at 16.
    const int base = 4 * n;
    for (const UIVertex& v : m_listVerts) vh.AddVert(v);
    for (std::size_t i = 0; i + 2 < m_listIndices.size(); i += 3)
        vh.AddTriangle(base + m_listIndices[i], base + m_listIndices[i + 1], base + m_listIndices[i + 2]);
}

}  // namespace engine
