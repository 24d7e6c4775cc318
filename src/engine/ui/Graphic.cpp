/*
 * Keeps a graphic's geometry and rebuilds it only when something it depends on has changed.
 * GetMesh compares the dirty flag, the component signature, the rectangle and its world version
 * with the values of the last build, then runs OnPopulateMesh and the node's mesh modifiers if
 * needed. Setters only mark the mesh dirty, so several changes before the next GetMesh cost one
 * rebuild.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/EngineLog.h"
#include "engine/core/Guard.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

struct GraphicRegistration {
    static void Register(ClassBuilder<Graphic>& c) {
        c.Field("color", &Graphic::m_color).Field("raycastTarget", &Graphic::m_bRaycastTarget);
    }
};
TILVANA_REGISTER_CLASS(Graphic, void, GraphicRegistration::Register);

void Graphic::SetColor(Color color) {
    if (m_color == color) return;
    m_color = color;
    SetVerticesDirty();
}

RectTransform* Graphic::GetRectTransform() const {
    Node* node = GetNode();
    return node ? node->GetRect() : nullptr;
}

// The search starts at the graphic's own node, and a canvas awaiting destruction is passed over.
Canvas* Graphic::GetCanvas() const {
    // GetComponentInParent<Canvas> without its dynamic_casts: asked several times a frame per text.
    for (const Node* node = GetNode(); node; node = node->GetParent())
        for (const auto& c : node->GetComponentList())
            if (Canvas* canvas = c->AsCanvas(); canvas && !c->IsDestroyRequested()) return canvas;
    return nullptr;
}

uint64_t Graphic::ComponentSignature() const {
    // Which components sit on the node and which of them are enabled: a modifier added, removed or
    // switched changes it.
    uint64_t signature = 1469598103934665603ull;
    if (Node* node = GetNode()) {
        for (const auto& c : node->GetComponentList()) {
            // Doubling the address frees the lowest bit for the enabled state. The mixing below
            // depends on order, so reordered components also change the result.
            uint64_t v =
                reinterpret_cast<uintptr_t>(c.get()) * 2 + (c->IsEnabled() && !c->IsDestroyRequested() ? 1 : 0);
            signature = (signature ^ v) * 1099511628211ull;
        }
    }
    return signature;
}

const VertexHelper& Graphic::GetMesh() {
    Node* node = GetNode();
    if (!node) {
        m_mesh.Clear();
        return m_mesh;
    }
    uint64_t components = ComponentSignature();
    RectTransform* rt = node->GetRect();
    const uint64_t worldVersion = rt ? rt->GetWorldVersion() : 0;
    bool stale = IsMeshStale();
    for (const auto& c : node->GetComponentList()) {
        if (stale) break;
        if (const IMeshModifier* modifier = c->AsMeshModifier()) stale = modifier->IsMeshStale();
    }
    // The cheap way out: an equal world version means the rectangle need not be compared. Version
    // 0 stands for no rectangle here and always takes the longer path.
    if (!m_bMeshDirty && !stale && components == m_nComponentSignature && worldVersion != 0 &&
        worldVersion == m_nMeshStamp)
        return m_mesh;
    Rect rect = rt ? rt->GetRect() : Rect{};
    // A rectangle that only moved has a new world version but an equal local rectangle, so the
    // mesh is kept and just the stamp is renewed.
    if (m_bMeshDirty || stale || components != m_nComponentSignature || !(rect == m_meshRect)) {
        // Cleared before building, so a SetVerticesDirty call made during the build survives and
        // causes another rebuild next time.
        m_bMeshDirty = false;
        // Must be stored before OnPopulateMesh, which reads its rectangle from this field.
        m_meshRect = rect;
        m_nComponentSignature = components;
        m_mesh.Clear();
        OnPopulateMesh(m_mesh);
        // Modifiers run in component order, each working on the output of the one before.
        for (const auto& c : node->GetComponentList()) {
            if (c->IsDestroyRequested()) continue;
            if (IMeshModifier* modifier = c->AsMeshModifier()) {
                Guard::Run("Graphic: a mesh modifier", [&] { modifier->ModifyMesh(m_mesh); });
            }
        }
        ++m_nMeshVersion;
    }
    m_nMeshStamp = worldVersion;
    return m_mesh;
}

SDL_Texture* Graphic::GetMainTexture(SDL_Renderer*) { return nullptr; }

bool Graphic::IsRaycastLocationValid(Vec2 canvasPoint) const {
    RectTransform* rt = GetRectTransform();
    return rt && rt->GetWorldRect().Contains(canvasPoint);
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    Rect r = m_meshRect;
    // An empty rectangle adds no quad.
    if (r.width <= 0 || r.height <= 0) return;
    vh.AddQuad(r.Min(), r.Max(), Color32::From(m_color));
}

}  // namespace engine
