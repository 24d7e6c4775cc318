/*
 * Rebuilds a graphic's mesh as a rectangle with rounded corners. ModifyMesh gets size, origin and
 * radius from GetFrame, drops the old geometry, lays three rectangles and then adds the corner
 * fans. Both kinds of shape go through AddUIVertex, which supplies the graphic's colour and the
 * texture coordinates. Positions are relative to the pivot throughout, and the setters mark the
 * graphic dirty when a value changes.
 */
#include "game/effects/RoundCorner.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"

using engine::Vec2;

TILVANA_REGISTER_CLASS(RoundCorner, engine::BaseMeshEffect, [](engine::ClassBuilder<RoundCorner>& c) {
    c.Field("m_radiusRatio", &RoundCorner::m_radiusRatio).Field("m_segements", &RoundCorner::m_segements);
});

namespace {
// Quarter-circle angles in single precision; the arc loop accumulates in floats, which fixes how
// many arc vertices each corner gets.
constexpr float HALF_PI = 1.5707964f;
constexpr float PI = 3.1415927f;
constexpr float THREE_HALF_PI = 4.712389f;
constexpr float TWO_PI = 6.2831855f;
}  // namespace

void RoundCorner::OnCreate() {
    BaseMeshEffect::OnCreate();
    m_graphic = engine::Ref<engine::Graphic>(GetComponent<engine::Graphic>());
}

void RoundCorner::SetRadiusRatio(float ratio) {
    if (m_radiusRatio == ratio) return;
    m_radiusRatio = ratio;
    SetGraphicDirty();
}

void RoundCorner::SetSegements(int32_t segements) {
    if (m_segements == segements) return;
    m_segements = segements;
    SetGraphicDirty();
}

bool RoundCorner::GetFrame(Frame& frame) const {
    const engine::Graphic* graphic = m_graphic.Get();
    engine::RectTransform* rt = graphic ? graphic->GetRectTransform() : nullptr;
    if (!rt) return false;
    const engine::Rect rect = rt->GetRect();
    const Vec2 pivot = rt->GetPivot();
    frame.w = rect.width;
    frame.h = rect.height;
    // A 200 x 100 rectangle with pivot (0.5, 0.5) has its lower-left corner at (-100, -50); a
    // ratio of 0.5 then gives r = 100 * 0.5 * 0.5 = 25.
    frame.o = {-frame.w * pivot.x, -frame.h * pivot.y};
    frame.r = std::min(frame.w, frame.h) * 0.5f * m_radiusRatio;
    return true;
}

void RoundCorner::ModifyMesh(engine::VertexHelper& vh) {
    Frame f;
    // These checks come before Clear, so on failure the graphic keeps the mesh it came with. A
    // positive m_segements is also needed as the divisor of the arc step.
    if (!m_graphic || m_segements <= 0 || !GetFrame(f)) return;
    vh.Clear();
    const Vec2 minXY = f.o;
    const Vec2 maxXY = f.o + Vec2{f.w, f.h};
    const Vec2 o = f.o;
    const float w = f.w, h = f.h, r = f.r;
    // For 200 x 100 and r = 25 the strips span x from 0 to 25, 25 to 175 and 175 to 200. The outer
    // two stop 25 short of the top and bottom, leaving the corner squares to the fans.
    AddRectangleTriangle(vh, o + Vec2{0, r}, o + Vec2{r, h - r}, minXY, maxXY);
    AddRectangleTriangle(vh, o + Vec2{r, 0}, o + Vec2{w - r, h}, minXY, maxXY);
    AddRectangleTriangle(vh, o + Vec2{w - r, r}, o + Vec2{w, h - r}, minXY, maxXY);
    AddRoundCornerTriangle(vh);
}

void RoundCorner::AddRectangleTriangle(engine::VertexHelper& vh, Vec2 leftBottom, Vec2 rightTop, Vec2 minXY,
                                       Vec2 maxXY) {
    if (!m_graphic) return;
    // Indices count from the vertices already present, so rectangles can be appended one after
    // another. The two triangles share the diagonal from i0 to i0 + 2.
    const int i0 = vh.GetVertexCount();
    AddUIVertex(vh, leftBottom, minXY, maxXY);
    AddUIVertex(vh, {leftBottom.x, rightTop.y}, minXY, maxXY);
    AddUIVertex(vh, rightTop, minXY, maxXY);
    AddUIVertex(vh, {rightTop.x, leftBottom.y}, minXY, maxXY);
    vh.AddTriangle(i0, i0 + 1, i0 + 2);
    vh.AddTriangle(i0, i0 + 2, i0 + 3);
}

void RoundCorner::AddRoundCornerTriangle(engine::VertexHelper& vh) {
    Frame f;
    if (!GetFrame(f)) return;
    const Vec2 minXY = f.o;
    const Vec2 maxXY = f.o + Vec2{f.w, f.h};
    const float w = f.w, h = f.h, r = f.r;
    struct Corner {
        Vec2 centre;
        float from, to;
    };
    // Upper-right, upper-left, lower-left, lower-right.
    const Corner corners[4] = {
        {{w - r, h - r}, 0.0f, HALF_PI},
        {{r, h - r}, HALF_PI, PI},
        {{r, r}, PI, THREE_HALF_PI},
        {{w - r, r}, THREE_HALF_PI, TWO_PI},
    };
    const float step = HALF_PI / static_cast<float>(m_segements);
    for (const Corner& corner : corners) {
        const Vec2 centre = f.o + corner.centre;
        const int c = vh.GetVertexCount();
        AddUIVertex(vh, centre, minXY, maxXY);
        const int s = c + 1;
        // The end angle is left out of the loop and added afterwards from its exact value, so
        // rounding in the accumulated angle cannot leave a gap between the arc and the straight
        // edge.
        for (float a = corner.from; a < corner.to; a += step)
            AddUIVertex(vh, centre + Vec2{r * std::cos(a), r * std::sin(a)}, minXY, maxXY);
        const int e = vh.GetVertexCount();
        AddUIVertex(vh, centre + Vec2{r * std::cos(corner.to), r * std::sin(corner.to)}, minXY, maxXY);
        // The arc runs counter-clockwise, so naming k before k - 1 makes the triangles clockwise,
        // the same winding as the rectangles. Here s and e are the first and last rim vertices.
        for (int k = s + 1; k <= e; ++k) vh.AddTriangle(c, k, k - 1);
    }
}

void RoundCorner::AddUIVertex(engine::VertexHelper& vh, Vec2 vertice, Vec2 minXY, Vec2 maxXY) {
    const engine::Graphic* graphic = m_graphic.Get();
    if (!graphic) return;
    // In a 200 x 100 rectangle with a centred pivot, the vertex (50, 0) gets u = 150 / 200 = 0.75
    // and v = 50 / 100 = 0.5.
    const float spanX = maxXY.x - minXY.x;
    const float spanY = maxXY.y - minXY.y;
    // A rectangle without width or height has no texture span; its (invisible) vertices take 0.
    const Vec2 uv{spanX != 0 ? (vertice.x - minXY.x) / spanX : 0.0f, spanY != 0 ? (vertice.y - minXY.y) / spanY : 0.0f};
    vh.AddVert({vertice.x, vertice.y}, engine::Color32::From(graphic->GetColor()), uv);
}
