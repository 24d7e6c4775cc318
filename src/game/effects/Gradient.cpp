/*
 * Repaints a mesh by vertex height. ModifyMesh takes the triangles out as a flat vertex list,
 * ApplyGradient finds the lowest and highest y in it and blends the two colours between them, and
 * the mesh is then rebuilt from the list.
 */
#include "game/effects/Gradient.h"

#include <algorithm>
#include <cmath>

TILVANA_REGISTER_CLASS(Gradient, engine::BaseMeshEffect, [](engine::ClassBuilder<Gradient>& c) {
    c.Field("topColor", &Gradient::topColor).Field("bottomColor", &Gradient::bottomColor);
});

void Gradient::SetColors(engine::Color32 bottom, engine::Color32 top) {
    // Setting the same pair again returns early and so does not mark the graphic dirty.
    if (bottomColor == bottom && topColor == top) return;
    bottomColor = bottom;
    topColor = top;
    SetGraphicDirty();
}

void Gradient::ModifyMesh(engine::VertexHelper& vh) {
    if (!IsActiveAndEnabled()) return;
    vh.GetUIVertexStream(m_listStream);
    ApplyGradient(m_listStream, 0, static_cast<int>(m_listStream.size()));
    // Emptied after the vertices were copied out, so the recoloured triangles replace the old ones
    // and are not added on top.
    vh.Clear();
    vh.AddUIVertexTriangleStream(m_listStream);
}

void Gradient::ApplyGradient(std::vector<engine::UIVertex>& vertexList, int start, int end) const {
    if (vertexList.empty()) return;
    start = std::max(start, 0);
    end = std::min(end, static_cast<int>(vertexList.size()));
    float bottom = vertexList[0].position.y;
    float top = bottom;
    for (int i = start; i < end; ++i) {
        const float y = vertexList[static_cast<std::size_t>(i)].position.y;
        if (y > top) top = y;
        else if (y < bottom) bottom = y;
    }
    const float height = top - bottom;
    auto channel = [](uint8_t from, uint8_t to, float t) {
        // Rounds to nearest: from 0 to 255 at t = 0.5 is 127.5, which becomes 128.
        return static_cast<uint8_t>(std::lround(static_cast<float>(from) + (static_cast<float>(to) - from) * t));
    };
    for (int i = start; i < end; ++i) {
        engine::UIVertex& v = vertexList[static_cast<std::size_t>(i)];
        // Flat geometry has no height to spread over: it takes the bottom colour.
        const float t = height > 0 ? std::clamp((v.position.y - bottom) / height, 0.0f, 1.0f) : 0.0f;
        v.color = {channel(bottomColor.r, topColor.r, t), channel(bottomColor.g, topColor.g, t),
                   channel(bottomColor.b, topColor.b, t), channel(bottomColor.a, topColor.a, t)};
    }
}
