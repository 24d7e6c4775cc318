// Base of every drawable UI element (image, text). A graphic builds its geometry in
// OnPopulateMesh through a VertexHelper, mesh modifiers on the same node rewrite it, and the
// canvas draws it with SDL_RenderGeometry, clipped by RectMask ancestors.
#pragma once

#include <SDL.h>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

class Canvas;
class RectTransform;

class Graphic : public Component {
public:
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

    // Texture to draw with (nullptr draws untextured, i.e. white times vertex colour).
    virtual SDL_Texture* GetMainTexture(SDL_Renderer* renderer);

    // Hit test in canvas units (the default: inside the world rectangle).
    virtual bool IsRaycastLocationValid(Vec2 canvasPoint) const;

protected:
    virtual void OnPopulateMesh(VertexHelper& vh);

    Color m_color = Color::White();
    bool m_bRaycastTarget = true;

private:
    template <class T>
    friend class ClassBuilder;
    friend struct GraphicRegistration;
    VertexHelper m_mesh;
    bool m_bMeshDirty = true;
    uint64_t m_nMeshStamp = 0;
    Rect m_meshRect;
};

}  // namespace engine
