// Base of every drawable UI element (image, text). A graphic builds its geometry in
// OnPopulateMesh through a VertexHelper, mesh modifiers on the same node rewrite it, and the
// canvas draws it with SDL_RenderGeometry, clipped by RectMask ancestors.
//
// The mesh is kept between frames: it is rebuilt only when the graphic was marked dirty (colour,
// sprite, text, a modifier's settings), when its rectangle changed size or pivot, or when the set
// of components on its node changed (a modifier added, removed, enabled or disabled). The canvas
// keeps the screen copy of the mesh until the mesh, the rectangle's world version or the screen
// mapping changes: in a frame where one row of a board moves, only that row is mapped again.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

class Canvas;
class RectTransform;

// One axis-aligned quad of a graphic's screen mesh, as the canvas copies it.
struct ScreenQuad {
    SDL_FRect dst;
    SDL_Rect src;
    int flip;
    SDL_Color color;
    SDL_BlendMode blend;
};

class Graphic : public Component {
public:
    Graphic* AsGraphic() override { return this; }
    Color GetColor() const { return m_color; }
    void SetColor(Color color);
    bool GetRaycastTarget() const { return m_bRaycastTarget; }
    void SetRaycastTarget(bool on) { m_bRaycastTarget = on; }

    RectTransform* GetRectTransform() const;
    // The canvas this graphic is drawn by (nearest Canvas ancestor), or nullptr.
    Canvas* GetCanvas() const;

    // Geometry in local units after mesh modifiers; rebuilt when marked dirty or when the
    // rectangle changed.
    const VertexHelper& GetMesh();
    void SetVerticesDirty() { m_bMeshDirty = true; }
    // Counts rebuilds (a new value means new geometry).
    uint64_t GetMeshVersion() const { return m_nMeshVersion; }

    // Texture to draw with (nullptr draws untextured, i.e. white times vertex colour).
    virtual SDL_Texture* GetMainTexture(SDL_Renderer* renderer);
    // True when the graphic draws with a texture: when that texture cannot be had, the graphic
    // is skipped rather than drawn as a white block.
    virtual bool UsesTexture() const { return false; }
    // Text aligns its quad to whole screen pixels so that glyphs stay crisp.
    virtual bool SnapsToPixels() const { return false; }

    // Hit test in canvas units (the default: inside the world rectangle).
    virtual bool IsRaycastLocationValid(Vec2 canvasPoint) const;

protected:
    Graphic() = default;

    // The default geometry: one quad over the rectangle in the graphic's colour.
    virtual void OnPopulateMesh(VertexHelper& vh);
    // Further reasons to rebuild, checked every frame (text: the canvas scale changed).
    virtual bool IsMeshStale() const { return false; }
    // The local rectangle (relative to the pivot) the mesh is being built for.
    const Rect& GetMeshRect() const { return m_meshRect; }

    Color m_color = Color::White();
    bool m_bRaycastTarget = true;

private:
    template <class T>
    friend class ClassBuilder;
    friend struct GraphicRegistration;
    friend class Canvas;

    uint64_t ComponentSignature() const;

    VertexHelper m_mesh;
    bool m_bMeshDirty = true;
    uint64_t m_nMeshStamp = 0;  // world version of the rectangle the mesh was checked against
    uint64_t m_nComponentSignature = 0;
    uint64_t m_nMeshVersion = 0;
    Rect m_meshRect;

    // Screen-space copy of the mesh, kept by the canvas while nothing moved.
    std::vector<SDL_Vertex> m_listScreenVerts;
    uint64_t m_nScreenMeshVersion = 0;
    uint64_t m_nScreenWorldVersion = 0;
    uint64_t m_nScreenMappingId = 0;
    // The screen copy as rectangles, for the texture (and its contents) they were made with.
    std::vector<ScreenQuad> m_listScreenQuads;
    bool m_bScreenQuads = false;
    SDL_Texture* m_screenQuadTexture = nullptr;
    uint64_t m_nScreenQuadStamp = 0;
};

}  // namespace engine
