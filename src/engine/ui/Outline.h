// Draws the graphic again beneath itself, four times, shifted by (±x, ±y) of the effect distance
// (canvas units) in the effect colour: a border around images and text. The copies keep the
// graphic's texture, tinted by the effect colour: white glyphs and plain quads take the effect
// colour itself, a coloured picture shows through it. A distance is never less than one screen
// pixel (at small canvas scales a one-unit border would drop out).
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/BaseMeshEffect.h"

namespace engine {

class Outline : public BaseMeshEffect {
public:
    // Distances beyond this are clamped (a typo in a template should not smear the screen).
    static constexpr float MAX_EFFECT_DISTANCE = 600;

    Color GetEffectColor() const { return m_effectColor; }
    void SetEffectColor(Color color);
    Vec2 GetEffectDistance() const { return m_effectDistance; }
    void SetEffectDistance(Vec2 distance);
    // When on, the copies take the graphic's own alpha times the effect colour's alpha.
    bool GetUseGraphicAlpha() const { return m_bUseGraphicAlpha; }
    void SetUseGraphicAlpha(bool on);

    void ModifyMesh(VertexHelper& vh) override;
    bool IsMeshStale() const override { return PixelsPerUnit() != m_fMeshScale; }

private:
    template <class T>
    friend class ClassBuilder;
    friend struct OutlineRegistration;

    Color m_effectColor{0, 0, 0, 0.5f};
    Vec2 m_effectDistance{1, -1};
    bool m_bUseGraphicAlpha = true;
    float PixelsPerUnit() const;

    float m_fMeshScale = 0;             // canvas scale of the last modification
    std::vector<UIVertex> m_listVerts;  // reused between rebuilds
    std::vector<int> m_listIndices;
};

}  // namespace engine
