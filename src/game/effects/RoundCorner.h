// Replaces a UI graphic's geometry with a rectangle of rounded corners: three rectangles (left
// strip, middle column, right strip) and four quarter-circle fans. Texture coordinates stretch
// the whole texture over the rectangle.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/ui/BaseMeshEffect.h"
#include "engine/ui/Graphic.h"

class RoundCorner : public engine::BaseMeshEffect {
public:
    void OnCreate() override;
    void ModifyMesh(engine::VertexHelper& vh) override;

    float GetRadiusRatio() const { return m_radiusRatio; }
    void SetRadiusRatio(float ratio);
    int32_t GetSegements() const { return m_segements; }
    void SetSegements(int32_t segements);

    // Corner radius as a fraction of half the shorter side.
    float m_radiusRatio = 0.5f;
    // Angular steps per quarter circle.
    int32_t m_segements = 10;
    engine::Ref<engine::Graphic> m_graphic;

private:
    // The graphic's rectangle: size, and its lower-left corner relative to the pivot.
    struct Frame {
        float w = 0, h = 0, r = 0;
        engine::Vec2 o;
    };
    bool GetFrame(Frame& frame) const;

    void AddRectangleTriangle(engine::VertexHelper& vh, engine::Vec2 leftBottom, engine::Vec2 rightTop,
                              engine::Vec2 minXY, engine::Vec2 maxXY);
    void AddRoundCornerTriangle(engine::VertexHelper& vh);
    void AddUIVertex(engine::VertexHelper& vh, engine::Vec2 vertice, engine::Vec2 minXY, engine::Vec2 maxXY);
};
