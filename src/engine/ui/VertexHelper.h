// The geometry of one UI graphic: vertices in the graphic's local units (relative to its pivot,
// y up) with colour and texture coordinates, and triangles. Mesh modifiers may rewrite it, either
// vertex by vertex or through a flat triangle stream (three vertices per triangle).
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
    int GetTriangleCount() const { return static_cast<int>(m_indices.size() / 3); }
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
    // Four vertices given in order (lower-left, upper-left, upper-right, lower-right), two triangles.
    void AddUIVertexQuad(const UIVertex (&quad)[4]) {
        int start = GetVertexCount();
        for (const UIVertex& v : quad) AddVert(v);
        AddTriangle(start, start + 1, start + 2);
        AddTriangle(start + 2, start + 3, start);
    }

    // Reads or replaces one vertex; out-of-range indices are ignored (the output is left as it was).
    void PopulateUIVertex(UIVertex& out, int index) const {
        if (index >= 0 && index < GetVertexCount()) out = m_verts[static_cast<std::size_t>(index)];
    }
    void SetUIVertex(const UIVertex& v, int index) {
        if (index >= 0 && index < GetVertexCount()) m_verts[static_cast<std::size_t>(index)] = v;
    }

    // The content as a flat triangle list, three vertices per triangle, in triangle order. Triangles
    // naming a vertex that does not exist are left out.
    void GetUIVertexStream(std::vector<UIVertex>& stream) const {
        stream.clear();
        stream.reserve(m_indices.size());
        const int count = GetVertexCount();
        for (std::size_t i = 0; i + 2 < m_indices.size(); i += 3) {
            int a = m_indices[i], b = m_indices[i + 1], c = m_indices[i + 2];
            if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
            stream.push_back(m_verts[static_cast<std::size_t>(a)]);
            stream.push_back(m_verts[static_cast<std::size_t>(b)]);
            stream.push_back(m_verts[static_cast<std::size_t>(c)]);
        }
    }
    // Appends a flat triangle list (a trailing incomplete triangle is ignored).
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
        std::size_t whole = stream.size() - stream.size() % 3;
        int start = GetVertexCount();
        for (std::size_t i = 0; i < whole; ++i) {
            m_verts.push_back(stream[i]);
            m_indices.push_back(start + static_cast<int>(i));
        }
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
// The graphic asks every modifier on its node, in component order, each time it rebuilds; a
// modifier that should do nothing while disabled tests that itself.
class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& vh) = 0;
    // True when the last modification no longer fits (for example the canvas scale changed).
    virtual bool IsMeshStale() const { return false; }
};

}  // namespace engine
