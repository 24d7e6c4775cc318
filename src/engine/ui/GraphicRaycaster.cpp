#include "engine/ui/GraphicRaycaster.h"

#include <algorithm>

#include "engine/core/EngineState.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask.h"

namespace engine {

TILVANA_REGISTER_CLASS(GraphicRaycaster, void, [](ClassBuilder<GraphicRaycaster>&) {});

namespace {
// The running engine's raycasters.
struct Raycasters {
    std::vector<GraphicRaycaster*> list;
};
std::vector<GraphicRaycaster*>& Registry() { return EngineState::Current().Get<Raycasters>().list; }

void Walk(Node* node, Vec2 point, bool clipped, int& order, std::vector<RaycastResult>& hits) {
    if (!node->IsActiveSelf() || node->IsDestroyRequested()) return;
    // A mask clips what lies below it. (The components answer what they are: a failed dynamic_cast
    // per component and node was most of a drag frame's hit test.)
    bool childClipped = clipped;
    bool bMaskSeen = false;
    for (auto& c : node->GetComponentList()) {
        if (RectMask* mask = c->AsRectMask()) {
            if (!bMaskSeen && !mask->IsDestroyRequested()) {
                bMaskSeen = true;  // the node's first mask counts
                if (mask->IsEnabled()) childClipped = childClipped || !mask->GetClipRect().Contains(point);
            }
            continue;
        }
        Graphic* g = c->AsGraphic();
        if (!g || !g->IsEnabled() || g->IsDestroyRequested()) continue;
        int depth = order++;
        if (clipped || !g->GetRaycastTarget()) continue;
        if (g->IsRaycastLocationValid(point)) hits.push_back({g, node, depth});
    }
    for (int i = 0; i < node->GetChildCount(); ++i) Walk(node->GetChild(i), point, childClipped, order, hits);
}
}  // namespace

void GraphicRaycaster::OnCreate() { Registry().push_back(this); }
void GraphicRaycaster::OnDestroy() { std::erase(Registry(), this); }
const std::vector<GraphicRaycaster*>& GraphicRaycaster::All() { return Registry(); }

void GraphicRaycaster::Raycast(Vec2 screenPoint, std::vector<RaycastResult>& results) const {
    Node* node = GetNode();
    if (!node || !node->IsActiveInHierarchy()) return;
    Canvas* canvas = node->GetComponent<Canvas>();
    if (!canvas) return;
    Vec2 point = canvas->ScreenToCanvas(screenPoint);
    // The hits go straight into the caller's list (no list of our own each call), topmost first.
    const std::size_t first = results.size();
    int order = 0;
    Walk(node, point, false, order, results);
    std::sort(results.begin() + static_cast<std::ptrdiff_t>(first), results.end(),
              [](const RaycastResult& a, const RaycastResult& b) { return a.depth > b.depth; });
}

}  // namespace engine
