// The geometry of one UI graphic: vertices in the graphic's local units (relative to its pivot,
// y up) with colour and texture coordinates, and triangles. Mesh modifiers may rewrite it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct UIVertex {
    Vec2 position;
    Color32 color;
    Vec2 uv;  // 0..1 over the graphic's texture, v up (0 = bottom row)
};

class VertexHelper {
public:
    void Clear() {
        m_verts.clear();
        m_indices.clear();
    }
    int GetVertexCount() const { return static_cast<int>(m_verts.size()); }
    int GetIndexCount() const { return static_cast<int>(m_indices.size()); }
    void AddVert(const UIVertex& v) { m_verts.push_back(v); }
    void AddVert(Vec2 pos, Color32 color, Vec2 uv) { m_verts.push_back({pos, color, uv}); }
    void AddTriangle(int a, int b, int c) {
        m_indices.push_back(a);
        m_indices.push_back(b);
        m_indices.push_back(c);
    }
    // A quad from its bottom-left and top-right corners and UV corners.
    void AddQuad(Vec2 min, Vec2 max, Color32 color, Vec2 uvMin = {0, 0}, Vec2 uvMax = {1, 1}) {
        int start = GetVertexCount();
        AddVert({min.x, min.y}, color, {uvMin.x, uvMin.y});
        AddVert({min.x, max.y}, color, {uvMin.x, uvMax.y});
        AddVert({max.x, max.y}, color, {uvMax.x, uvMax.y});
        AddVert({max.x, min.y}, color, {uvMax.x, uvMin.y});
        AddTriangle(start, start + 1, start + 2);
        AddTriangle(start + 2, start + 3, start);
    }
    std::vector<UIVertex>& Vertices() { return m_verts; }
    const std::vector<UIVertex>& Vertices() const { return m_verts; }
    std::vector<int>& Indices() { return m_indices; }
    const std::vector<int>& Indices() const { return m_indices; }

private:
    std::vector<UIVertex> m_verts;
    std::vector<int> m_indices;
};

// A component beside a graphic that rewrites its geometry (rounded corners, gradients, outlines).
class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& vh) = 0;
};

}  // namespace engine
